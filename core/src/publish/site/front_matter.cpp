/*
 * Separates a text from its front matter and builds the block for the post by editing lines,
 * without parsing YAML or TOML. `part` yields the marker, the raw lines and the offset of the
 * body; `front_matter` takes such a block and looks for each of its keys with `key_of`. Lines that
 * belong to none of those keys pass through unchanged and in order, so comments and other settings
 * survive. The marker decides both the separator and the way new lines are written.
 */
#include "publish/site/front_matter.h"

#include <fmt/format.h>

#include "support/json_text.h"
#include "support/unicode.h"

namespace kimbet::publish::site {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";

std::string_view trim_end(std::string_view text, std::string_view characters) {
  const std::size_t last = text.find_last_not_of(characters);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The key a line gives its value, or none for a line that continues another, a comment, a
// list item or a line without the separator.
std::optional<std::string_view> key_of(std::string_view line, char separator) {
  // Skipping indented lines keeps a nested key, such as a "title" inside another key's value, from
  // being taken for the post's own.
  if (line.empty() || line.front() == '\t' || line.front() == ' ' || line.front() == '#' ||
      line.front() == '-')
    return std::nullopt;
  const std::size_t at = line.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view key = support::unicode::trim(line.substr(0, at));
  // Quoted keys match bare ones, so "title" in quotes gives title; a key of nothing but quotes
  // becomes empty and matches no entry.
  const std::size_t first = key.find_first_not_of("\"'");
  if (first == std::string_view::npos) return std::string_view();
  key = key.substr(first);
  return key.substr(0, key.find_last_not_of("\"'") + 1);
}

// Whether a line below a key line belongs to the key's old value.
bool continues(std::string_view line) {
  // An empty line ends the old value, so removal stops there.
  return !line.empty() && (line.front() == '\t' || line.front() == ' ' || line.starts_with("- "));
}

}  // namespace

Parted part(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return {std::nullopt, 0};
  std::string_view first = text.substr(0, first_end);
  if (first.ends_with('\r')) first.remove_suffix(1);
  first = trim_end(first, kWhiteSpace);
  if (first != "---" && first != "+++") return {std::nullopt, 0};

  Block block{std::string(first), {}};
  std::size_t at = first_end + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // One past the line feed, or the end of the text, so a closing marker on a last line without a
    // line feed still counts.
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = trim_end(text.substr(at, next - at), "\r\n");
    const std::string_view bare = trim_end(line, kWhiteSpace);
    if (bare == block.marker || (block.marker == "---" && bare == "...")) {
      // Skips empty lines but not spaces, so the first line's indentation stays. For "---\ntitle:
      // A\n---\n\nHi" `next` is 17 and the body begins at 18.
      const std::size_t body = text.find_first_not_of("\r\n", next);
      return {std::move(block), body == std::string_view::npos ? text.size() : body};
    }
    block.lines.emplace_back(line);
    at = next;
  }
  // The end came without a closing marker, so the first line was ordinary text and the lines
  // gathered are dropped.
  return {std::nullopt, 0};
}

std::string front_matter(const std::optional<Block>& existing, std::string_view title,
                         std::string_view date, std::optional<bool> draft) {
  const std::string marker = existing ? existing->marker : "---";
  const bool toml = marker == "+++";
  const char separator = toml ? '=' : ':';
  std::vector<std::string> lines = existing ? existing->lines : std::vector<std::string>{};

  std::string quoted;
  // JSON quoting and escaping keep a colon, a quote or a line break in the title from breaking the
  // line it is written on.
  support::json::append_string(quoted, title);
  struct Entry {
    std::string_view key;
    std::string value;
    bool replaced;  // an existing line is written anew rather than kept
  };
  std::vector<Entry> entries = {{"title", quoted, false}, {"date", std::string(date), true}};
  if (draft) entries.push_back({"draft", *draft ? "true" : "false", true});
  entries.push_back({"tags", "[]", false});

  std::vector<std::string> appended;
  for (const Entry& entry : entries) {
    const std::string written = toml ? fmt::format("{} = {}", entry.key, entry.value)
                                     : fmt::format("{}: {}", entry.key, entry.value);
    auto line = lines.begin();
    while (line != lines.end() && key_of(*line, separator) != entry.key) ++line;
    if (line == lines.end()) {
      // Held apart from `lines` so that new keys follow all the existing ones, in the order of
      // `entries`.
      appended.push_back(written);
      continue;
    }
    // An existing title or tag list is the document's own choice and stays as written.
    if (!entry.replaced) continue;
    *line = written;
    // Clears the rest of a value that spanned lines: "date: |", "  old", "slug: x" becomes the new
    // date line and "slug: x". Without such lines the range is empty and nothing is erased.
    auto old = std::next(line);
    while (old != lines.end() && continues(*old)) ++old;
    lines.erase(std::next(line), old);
  }

  // With no existing block, title A, date D and no draft flag, the lines between the markers are
  // title: "A", date: D and tags: [].
  std::string out = marker + "\n";
  for (const std::string& line : lines) out += line + "\n";
  for (const std::string& line : appended) out += line + "\n";
  return out + marker + "\n";
}

}  // namespace kimbet::publish::site
