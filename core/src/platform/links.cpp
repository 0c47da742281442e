/*
 * Decides whether a link may go to the desktop: the text is first checked as a whole, then split
 * at its first colon and judged by its scheme. An accepted link comes back exactly as given.
 */
#include "platform/links.h"

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::platform {
namespace {

bool has_white_space_or_control(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::utf8::next(text, at);
    if (support::unicode::is_white_space(c) ||
        support::unicode::category(c) == support::unicode::Category::Cc)
      return true;
  }
  return false;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

Result<std::string> external_url(std::string_view text) {
  const messages::Message refused("backend.linkRefused");
  // UTF-8 validity is tested before the scan for white space, which decodes the text character by
  // character.
  if (text.empty() || text.front() == '-' || !support::utf8::valid(text) ||
      has_white_space_or_control(text))
    return refused;
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return refused;
  const auto scheme = lower_ascii(text.substr(0, colon));
  const auto rest = text.substr(colon + 1);
  const bool web =
      (scheme == "http" || scheme == "https") && rest.starts_with("//") && rest.size() > 2;
  const bool mail = scheme == "mailto" && !rest.empty();
  if (!web && !mail) return refused;
  return std::string(text);
}

}  // namespace kimbet::platform
