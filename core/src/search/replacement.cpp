/*
 * Copies the text between dollar signs in whole pieces and looks up each reference by number or
 * name. The matcher's spans are cut out of the subject, so both must come from the same search.
 */
#include "search/replacement.h"

#include <optional>

namespace kimbet::search {
namespace {

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The group a reference names; none for a name that is no group. A number too long for
// any group names none rather than wrapping around.
std::optional<std::size_t> group_of(const support::regex::Regex& regex, std::string_view name) {
  // The name must not be empty: it would pass as all digits and make stoul throw.
  if (name.find_first_not_of("0123456789") != std::string_view::npos)
    return regex.group_number(name);
  // Six digits cannot overflow stoul; "0000001" is refused for its length, though its value is 1.
  if (name.size() > 6) return std::nullopt;
  return std::stoul(std::string(name));
}

}  // namespace

void expand(const support::regex::Regex& regex, const support::regex::Matcher& matcher,
            std::string_view subject, std::string_view replacement, std::string& out) {
  std::size_t at = 0;
  while (at < replacement.size()) {
    const std::size_t dollar = replacement.find('$', at);
    // Without a further dollar sign the count is still huge, and substr stops at the end.
    out.append(replacement.substr(at, dollar - at));
    if (dollar == std::string_view::npos) return;
    at = dollar + 1;
    if (at < replacement.size() && replacement[at] == '$') {
      out.push_back('$');
      ++at;
      continue;
    }
    std::string_view name;
    std::size_t end = at;
    if (at < replacement.size() && replacement[at] == '{') {
      const std::size_t close = replacement.find('}', at + 1);
      if (close != std::string_view::npos) {
        name = replacement.substr(at + 1, close - at - 1);
        end = close + 1;
      }
    } else {
      while (end < replacement.size() && name_character(replacement[end])) ++end;
      name = replacement.substr(at, end - at);
    }
    if (name.empty()) {
      out.push_back('$');
      // Only the dollar sign is consumed, so "${x" goes on with "{x" as plain text.
      continue;
    }
    at = end;
    if (const auto group = group_of(regex, name))
      if (const auto span = matcher.group(*group))
        out.append(subject.substr(span->start, span->end - span->start));
  }
}

}  // namespace kimbet::search
