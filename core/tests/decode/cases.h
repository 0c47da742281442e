#pragma once
// Table rows of request decoding: a request's JSON text and what decoding gives, written
// as the decoded request's object form or as "refused: " and the refusal's message.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "commands/decode/request.h"

namespace kimbet::commands {

struct Case {
  std::string request;
  std::string outcome;
};

inline std::string outcome(std::string_view text, const RequestBounds& bounds = {}) {
  auto decoded = decode_request_text(text, bounds);
  if (!decoded.ok()) return "refused: " + decoded.error().text();
  return decoded->to_json();
}

inline void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(outcome(c.request), c.outcome) << c.request;
}

}  // namespace kimbet::commands

namespace kimbet::commands {

// `text` with its first `from` replaced by `to`: a decoded record that differs from the
// defaults in one place.
inline std::string with(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace kimbet::commands
