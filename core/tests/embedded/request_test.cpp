#include <string>

#include <gtest/gtest.h>

#include "main/embedded/request.h"

namespace kimbet::main::embedded {
namespace {

TEST(RequestKey, DecodesTheRequestPath) {
  const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string request;
    std::string key;
  } kCases[] = {
      // One trailing slash goes; nothing left is the page.
      {"", "/index.html"},
      {"/", "/index.html"},
      {"//", "/"},
      {"/docs/", "/docs"},
      {"/docs//", "/docs/"},
      {"docs", "/docs"},
      {"docs/", "/docs"},
      // Escapes, in either letter case, decoded once.
      {"/read%20me.txt", "/read me.txt"},
      {"/caf%C3%A9", "/café"},
      {"/caf%c3%a9", "/café"},
      {"/%41%2f%2F", "/A//"},
      {"/docs%2F", "/docs/"},
      {"/%2541", "/%41"},
      {"%2Fdocs", "/docs"},
      {"/a+b", "/a+b"},
      // A "%" without two hexadecimal digits stays.
      {"/100%", "/100%"},
      {"/%4", "/%4"},
      {"/%zz", "/%zz"},
      {"/%g1", "/%g1"},
      {"/%1g", "/%1g"},
      {"/%%41", "/%A"},
      {"/% 41", "/% 41"},
      // Bytes that are not UTF-8, decoded or raw, become U+FFFD, one per broken sequence.
      {"/%FF", "/" + kReplacement},
      {"/\xFF", "/" + kReplacement},
      {"/%C3", "/" + kReplacement},
      {"/%C3%28", "/" + kReplacement + "("},
      {"/%E2%82x", "/" + kReplacement + "x"},
      {"/%C0%80", "/" + kReplacement + kReplacement},
      {"/%ED%A0%80", "/" + kReplacement + kReplacement + kReplacement},
      {"/%F4%90%80%80", "/" + kReplacement + kReplacement + kReplacement + kReplacement},
      {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
      {"/%00", std::string("/\0", 2)},
  };
  for (const auto& c : kCases) EXPECT_EQ(request_key(c.request), c.key) << c.request;
}

}  // namespace
}  // namespace kimbet::main::embedded
