#pragma once
// The article editor's rewrites: links and footnotes as one numbered list of endnotes,
// which links become notes, and the host of a web address.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::publish::inline_::wechat {

// The host of an "http://" or "https://" address (case-sensitive schemes), in ASCII lower
// case, without user information and port; none for any other address or an empty host.
std::optional<std::string> link_host(std::string_view href);

// Whether a link becomes an endnote: it has a host, the host is not one of `kept` (ASCII
// case ignored) nor below one, and its text, trimmed, is not the address itself.
bool becomes_note(std::string_view href, std::string_view text,
                  const std::vector<std::string>& kept);

}  // namespace kimbet::publish::inline_::wechat
