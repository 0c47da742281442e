#pragma once
// The scripts a print job runs in its page, built into the program from core/data/print/:
// the print layout (a function expression of the printable width, height and options that
// moves the article into one sheet per printed page and answers { pages, headings }) and
// the measure of a page for its pictures (an expression whose value is JSON text).

#include <string_view>

namespace kimbet::platform::webkit {

std::string_view layout_script();
std::string_view measure_script();

}  // namespace kimbet::platform::webkit
