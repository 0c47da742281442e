// Random mutations of a valid request of every kind: decoding never crashes and settles
// each text once, as a request whose object form decodes to the same request, or as one
// refusal that carries no position unless the text is not JSON at all.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fuzz.h"
#include "json/reader.h"
#include "kinds.h"

namespace kimbet::commands {
namespace {

// Pieces that the field decoders treat apart: the kinds of JSON value, integers at and past
// the limits of each integer type, floats, escapes, and the structure characters.
const std::string_view kTokens[] = {"null",
                                    "true",
                                    "false",
                                    "0",
                                    "-1",
                                    "2.0",
                                    "1e3",
                                    "255",
                                    "256",
                                    "65536",
                                    "4294967296",
                                    "18446744073709551615",
                                    "18446744073709551616",
                                    "-9223372036854775809",
                                    "\"\"",
                                    "\"x\"",
                                    "\"\\u0000\"",
                                    "\"\\ud800\"",
                                    "[]",
                                    "{}",
                                    "[null]",
                                    "{\"kind\":\"file\"}",
                                    "\"type\"",
                                    "\"id\"",
                                    ":",
                                    ",",
                                    "[",
                                    "]",
                                    "{",
                                    "}",
                                    "\""};

// `text` with one random change: a byte replaced, inserted or removed, a token put in or in
// place of a stretch, or a stretch repeated.
void mutate(std::string& text, std::mt19937& rng) {
  const auto at = [&](std::size_t size) { return size == 0 ? 0 : rng() % (size + 1); };
  const auto byte = [&] { return static_cast<char>(rng() % 256); };
  const std::string_view token = kTokens[rng() % std::size(kTokens)];
  const std::size_t where = at(text.size());
  const std::size_t length = std::min<std::size_t>(rng() % 8, text.size() - where);
  switch (rng() % 6) {
    case 0:
      if (where < text.size()) text[where] = byte();
      break;
    case 1:
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(where), byte());
      break;
    case 2:
      text.erase(where, length);
      break;
    case 3:
      text.insert(where, token);
      break;
    case 4:
      text.replace(where, length, token);
      break;
    default:
      text.insert(where, text.substr(where, length));
      break;
  }
}

TEST(RequestFuzz, MutatedRequestsOfEveryKindSettleOnce) {
  std::mt19937 rng(20261216);
  const std::size_t runs = testing::fuzz_iterations(10000);
  std::size_t decoded_runs = 0;
  for (std::size_t run = 0; run < runs; ++run) {
    const KindCase& kind = kKindCases[run % kKindCases.size()];
    std::string text = kind.request();
    for (std::size_t changes = 1 + rng() % 2; changes > 0; --changes) mutate(text, rng);
    SCOPED_TRACE(text);
    auto decoded = decode_request_text(text);
    if (decoded.ok()) {
      ++decoded_runs;
      auto again = decode_request_text(decoded->to_json());
      ASSERT_TRUE(again.ok()) << decoded->to_json() << ": " << again.error().text();
      EXPECT_EQ(*again, *decoded) << decoded->to_json();
      continue;
    }
    ASSERT_FALSE(decoded.error().text().empty());
    if (json::parse(text).ok()) {
      EXPECT_EQ(decoded.error().text().find(" at line "), std::string::npos)
          << decoded.error().text();
    }
  }
  // The mutations leave enough texts valid for the round trip to be exercised.
  EXPECT_GT(decoded_runs, runs / 100);
}

}  // namespace
}  // namespace kimbet::commands
