/*
 * Cuts style sheet text into rules and at-rules with one cursor that moves from item to item. The
 * text goes through strip_comments first, since the scanners would take a quote or brace inside a
 * comment for a real one. items then finds where a header ends and lets the character there decide
 * between a statement without a block and a block to be closed. The results hold views, so the
 * stripped string has to outlive them.
 */
#include "publish/css/sheet.h"

#include "support/unicode.h"

namespace kimbet::publish::css {
namespace {

bool is_gap(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == ';';
}

bool is_at_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The index of the first ";" or "{" from `at` at the top level, or npos.
std::size_t header_end(std::string_view text, std::size_t at) {
  // Round and square brackets share this count. One that is never closed keeps it above zero, so
  // the scan passes over the following ";" and "{" and ends in npos.
  std::size_t depth = 0;
  char quote = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if ((c == ';' || c == '{') && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The index of the "}" that closes the brace opened just before `at`, or npos.
std::size_t block_end(std::string_view text, std::size_t at) {
  // Starts at 1 for the brace already open: in "a{b{}c}d" with at = 2 the depth goes to 2, 1 and
  // 0, and the result is 6.
  std::size_t depth = 1;
  char quote = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

Item at_rule(std::string_view header, std::optional<std::string_view> block) {
  Item item;
  item.kind = Item::Kind::AtRule;
  item.block = block;
  // Starts past the "@", which the caller has checked: "@MEDIA print" gives the name "media" and
  // the prelude "print".
  std::size_t end = 1;
  while (end < header.size() && is_at_name_char(header[end])) ++end;
  item.name = std::string(header.substr(1, end - 1));
  for (char& c : item.name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  item.prelude = support::unicode::trim(header.substr(end));
  return item;
}

}  // namespace

std::string strip_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t open = css.find("/*", at);
    if (open == std::string_view::npos) {
      out.append(css.substr(at));
      return out;
    }
    out.append(css.substr(at, open - at));
    const std::size_t close = css.find("*/", open + 2);
    if (close == std::string_view::npos) return out;
    at = close + 2;
  }
}

std::vector<Item> items(std::string_view css) {
  std::vector<Item> out;
  std::size_t at = 0;
  while (true) {
    while (at < css.size() && is_gap(css[at])) ++at;
    if (at >= css.size()) return out;
    const std::size_t end = header_end(css, at);
    if (end == std::string_view::npos) return out;
    const std::string_view header = support::unicode::trim(css.substr(at, end - at));
    if (css[end] == ';') {
      if (header.starts_with('@')) out.push_back(at_rule(header, std::nullopt));
      at = end + 1;
      continue;
    }
    const std::size_t close = block_end(css, end + 1);
    // For "p{color:red}" end is 1 and close is 11, so the block is the 9 characters from index 2.
    const std::string_view block = css.substr(
        end + 1, close == std::string_view::npos ? std::string_view::npos : close - end - 1);
    if (header.starts_with('@')) {
      out.push_back(at_rule(header, block));
    } else {
      Item rule;
      rule.prelude = header;
      rule.block = block;
      out.push_back(std::move(rule));
    }
    if (close == std::string_view::npos) return out;
    at = close + 1;
  }
}

}  // namespace kimbet::publish::css
