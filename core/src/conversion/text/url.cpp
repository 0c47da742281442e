/*
 * Reads a URL's scheme character by character into a lower-case copy, which the script check
 * compares with fixed names.
 */
#include "conversion/text/url.h"

namespace kimbet::conversion::text {

std::optional<std::string> url_scheme(std::string_view url) {
  auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && c0_or_space(url.back())) url.remove_suffix(1);
  std::string scheme;
  for (char c : url) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // A scheme opens with a letter, so ":x" and "/a" have none; a character outside the scheme
    // set, as the "/" in "a/b:c", ends the search before a later colon can count.
    if (scheme.empty()) {
      if (!alpha) return std::nullopt;
    } else if (c == ':') {
      return scheme;
    } else if (!alpha && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
    scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return std::nullopt;
}

bool is_script_url(std::string_view url) {
  std::optional<std::string> scheme = url_scheme(url);
  return scheme && (*scheme == "javascript" || *scheme == "vbscript");
}

}  // namespace kimbet::conversion::text
