/*
 * Pairs the parser's events with a scan of the raw bytes to find where each local picture's
 * destination is written. The parser tells which pictures there are and what their destinations
 * decode to; the range taken from it covers a whole picture or definition, and locate narrows that
 * to the destination. Keying the result by range puts it in text order, which callers can rely on.
 */
#include "assets/destinations.h"

#include <optional>

#include "markdown/parser.h"

namespace kimbet::assets {
namespace {

bool space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The destination's range inside `source` (the picture's or its definition's text, which
// starts at `offset`): after the label's closing "]" and `opener`, past white space, either
// "<...>" or a run up to white space or an unmatched ")". None when it cannot be found.
std::optional<Range> locate(std::string_view source, std::size_t offset, char opener) {
  if (source.empty()) return std::nullopt;
  std::size_t at = 0;
  // Counts open brackets, so that in "![a [b] c](x.png)" the inner "]" only lowers the depth from
  // 2 to 1 and the last one ends the label.
  int depth = 0;
  for (;; ++at) {
    if (at >= source.size()) return std::nullopt;
    const char c = source[at];
    // Steps over the escaped character, so "\]" does not close the label.
    if (c == '\\') {
      ++at;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth == 0) return std::nullopt;
      if (--depth == 0) {
        if (at + 1 < source.size() && source[at + 1] == opener) break;
        depth = 0;
      }
    }
  }
  at += 2;
  while (at < source.size() && space(source[at])) ++at;
  const std::size_t start = at;
  if (at < source.size() && source[at] == '<') {
    const std::size_t close = source.find('>', at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return Range{offset + start, offset + close + 1};
  }
  // Counts parentheses opened inside the destination. In "a(1).png)" the first ")" finds 1 and
  // lowers it to 0; the second finds 0 and ends the run, leaving "a(1).png".
  int open = 0;
  for (; at < source.size(); ++at) {
    const char c = source[at];
    if (c == '\\') {
      ++at;
      continue;
    }
    if (space(c)) break;
    if (c == '(') ++open;
    if (c == ')' && open-- == 0) break;
  }
  // A backslash as the last byte moves at one past the end, hence the min.
  return Range{offset + start, offset + std::min(at, source.size())};
}

bool remote(std::string_view destination) {
  return destination.starts_with("http:") || destination.starts_with("https:") ||
         destination.starts_with("data:");
}

}  // namespace

Result<Destinations> destinations(std::string_view text) {
  const markdown::Parsed parsed = markdown::parse_view(text, markdown::Options::all());
  // emplace keeps the first definition of a label, the one that counts in Markdown.
  std::map<std::string_view, markdown::Range> definitions;
  for (const auto& definition : parsed.definitions)
    definitions.emplace(definition.label, definition.range);
  Destinations found;
  for (const auto& event : parsed.events) {
    if (!event.is_start(markdown::TagKind::Image) || remote(event.text)) continue;
    markdown::Range source = event.range;
    char opener = '(';
    if (event.link_type == markdown::LinkType::WikiLink) continue;
    if (event.link_type != markdown::LinkType::Inline) {
      const auto definition = definitions.find(event.reference());
      if (definition == definitions.end()) continue;
      // A definition is written "[label]: destination", so a colon follows its "]" where an inline
      // picture has a parenthesis.
      source = definition->second;
      opener = ':';
    }
    const auto range =
        locate(text.substr(source.begin, source.end - source.begin), source.begin, opener);
    if (!range) return messages::Message("backend.updateImagePath");
    found.insert_or_assign(*range, std::string(event.text));
  }
  return found;
}

}  // namespace kimbet::assets
