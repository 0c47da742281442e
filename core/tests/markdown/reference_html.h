#pragma once
// Test-only: writes parser events as the HTML of the CommonMark reference examples, so
// that the conformance suites can compare the parser with the examples' expected output.

#include <string>

#include "markdown/parser.h"

namespace kimbet::markdown::testing {

std::string reference_html(const Parsed& parsed);

}  // namespace kimbet::markdown::testing
