#pragma once
// A template decoded from its text for a test; a refused text fails the running test and
// gives the empty template.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "conversion/templates/template.h"

namespace kimbet::conversion::templates::testing {

inline Template decoded(const std::string& text) {
  auto result = decode(text);
  EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().text());
  return result.ok() ? std::move(result).value() : Template{};
}

}  // namespace kimbet::conversion::templates::testing
