#pragma once
// Test documents: Markdown parsed into the model as the conversions parse it.

#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/parse/parse.h"

namespace kimbet::conversion::html::testing {

inline std::vector<model::Node> document(std::string_view markdown) {
  std::vector<messages::Message> notices;
  auto parsed = model::parse(markdown, notices);
  EXPECT_TRUE(parsed.ok()) << markdown;
  return parsed.ok() ? std::move(parsed).value() : std::vector<model::Node>();
}

}  // namespace kimbet::conversion::html::testing
