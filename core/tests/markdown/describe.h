#pragma once
// Test-only: a compact text form of model trees, so that a test states a whole tree in one
// line: Paragraph[Text"Hello ",Strong[Text"world"]].

#include <span>
#include <string>

#include "conversion/model/node.h"

namespace kimbet::conversion::model::testing {

std::string describe(std::span<const Node> nodes);
std::string describe(const Node& node);

}  // namespace kimbet::conversion::model::testing
