#pragma once
// Test documents: Markdown parsed into the model as the conversions parse it, and texts as
// the run passes read them.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/parse/parse.h"
#include "support/utf8.h"

namespace kimbet::conversion::html::testing {

inline std::vector<model::Node> document(std::string_view markdown) {
  std::vector<messages::Message> notices;
  auto parsed = model::parse(markdown, notices);
  EXPECT_TRUE(parsed.ok()) << markdown;
  return parsed.ok() ? std::move(parsed).value() : std::vector<model::Node>();
}

// The characters of valid UTF-8 text, as the run passes read them.
inline std::u32string characters(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) out += support::utf8::next(text, at);
  return out;
}

}  // namespace kimbet::conversion::html::testing
