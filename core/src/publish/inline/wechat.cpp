#include "publish/inline/wechat.h"

#include "support/unicode.h"

namespace kimbet::publish::inline_::wechat {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

}  // namespace

std::optional<std::string> link_host(std::string_view href) {
  std::string_view rest;
  if (href.starts_with("https://")) {
    rest = href.substr(8);
  } else if (href.starts_with("http://")) {
    rest = href.substr(7);
  } else {
    return std::nullopt;
  }
  rest = rest.substr(0, rest.find_first_of("#/?"));
  if (const auto at = rest.rfind('@'); at != rest.npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  if (rest.empty()) return std::nullopt;
  return ascii_lower(rest);
}

bool becomes_note(std::string_view href, std::string_view text,
                  const std::vector<std::string>& kept) {
  const auto host = link_host(href);
  if (!host) return false;
  for (const auto& each : kept) {
    const auto name = ascii_lower(each);
    if (*host == name) return false;
    if (host->size() > name.size() && host->ends_with(name) &&
        (*host)[host->size() - name.size() - 1] == '.') {
      return false;
    }
  }
  return support::unicode::trim(text) != href;
}

}  // namespace kimbet::publish::inline_::wechat
