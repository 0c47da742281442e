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

inline std::string outcome(std::string_view text) {
  auto decoded = decode_request_text(text);
  if (!decoded.ok()) return "refused: " + decoded.error().text();
  return decoded->to_json();
}

inline void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(outcome(c.request), c.outcome) << c.request;
}

}  // namespace kimbet::commands
