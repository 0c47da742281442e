/*
 * Builds a new style sheet out of the parts of the given one that pass its checks. sanitize drops
 * the comments, then walks the remaining text from brace to brace. For a plain rule, scoped checks
 * and prefixes the selectors, and declarations filters the block by property name and value; a
 * rule is written when both yield something. The helpers work on views into the comment-free
 * string that sanitize holds, so that string must outlive them.
 */
#include "themes/sanitize.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "support/utf8.h"
#include "themes/checks.h"

namespace kimbet::themes {
namespace {

// Both limits count UTF-8 bytes, not characters: 101 two-byte letters make 202 bytes, already too
// long for a selector part.
constexpr std::size_t kLongestPart = 200;
constexpr std::size_t kLongestValue = 300;

// Sorted, for the binary search.
// clang-format off
constexpr std::array<std::string_view, 66> kProperties = {
    "background", "background-color", "border", "border-bottom", "border-collapse", "border-color",
    "border-inline-start", "border-left", "border-radius", "border-right", "border-spacing",
    "border-style", "border-top", "border-width", "box-shadow", "color", "content",
    "counter-increment", "counter-reset", "font", "font-family", "font-feature-settings",
    "font-size", "font-style", "font-variant", "font-variant-numeric", "font-weight", "hyphens",
    "letter-spacing", "line-height", "list-style", "list-style-position", "list-style-type",
    "margin", "margin-block", "margin-bottom", "margin-inline", "margin-left", "margin-right",
    "margin-top", "max-width", "min-width", "opacity", "outline", "overflow-wrap", "padding",
    "padding-block", "padding-bottom", "padding-inline", "padding-left", "padding-right",
    "padding-top", "quotes", "text-align", "text-decoration", "text-decoration-color",
    "text-decoration-thickness", "text-indent", "text-shadow", "text-transform",
    "text-underline-offset", "vertical-align", "white-space", "width", "word-break", "word-spacing",
};
// clang-format on

// What a value may not hold once lower-cased: everything that fetches, scripts or
// could end the declaration early.
constexpr std::array<std::string_view, 9> kRefusedInValues = {
    "url(",     "image(",     "src(",        "image-set", "cross-fade(",
    "element(", "expression", "javascript:", "/*",
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string without_comments(std::string_view sheet) {
  std::string out;
  out.reserve(sheet.size());
  for (;;) {
    const std::size_t open = sheet.find("/*");
    if (open == std::string_view::npos) {
      out += sheet;
      return out;
    }
    out += sheet.substr(0, open);
    const std::size_t close = sheet.find("*/", open + 2);
    if (close == std::string_view::npos) return out;
    sheet.remove_prefix(close + 2);
  }
}

bool is_selector_part(std::string_view part) {
  if (part.empty() || part.size() > kLongestPart) return false;
  // Combinators may stand inside a part but not start it: behind the prefix, "~ p" would become
  // ".ProseMirror ~ p" and style siblings outside the writing surface.
  if (part.starts_with('>') || part.starts_with('~') || part.starts_with('+')) return false;
  if (part.find(":root") != std::string_view::npos) return false;
  if (!support::utf8::valid(part)) return false;
  constexpr std::string_view kMarks = " .#:[]='\"_->~+()";
  for (std::size_t at = 0; at < part.size();) {
    const char32_t c = support::utf8::next(part, at);
    // The range test must come before the cast, which keeps just the low byte: U+012E would
    // otherwise turn into 0x2E and pass as ".".
    const bool mark = c < 0x80 && kMarks.find(static_cast<char>(c)) != std::string_view::npos;
    if (!mark && !is_letter_or_digit(c)) return false;
  }
  return true;
}

// Splits at every `separator`, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    // Without a further separator `at` is npos and substr takes the whole rest, so an empty text
    // gives one empty piece.
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// The rule's scoped selectors, or none when any part is refused.
std::optional<std::string> scoped(std::string_view selectors, std::string_view id) {
  std::string out;
  for (const std::string_view raw : split(selectors, ',')) {
    const std::string_view part = trim(raw);
    // One refused part drops the whole rule; "h1," is refused for its empty second part.
    if (!is_selector_part(part)) return std::nullopt;
    if (!out.empty()) out += ", ";
    // With the id "x", "h1, p" becomes "[data-theme='x'] .ProseMirror h1, [data-theme='x']
    // .ProseMirror p". The id goes in unescaped, so it must hold no quote.
    out += "[data-theme='";
    out += id;
    out += "'] .ProseMirror ";
    out += part;
  }
  return out;
}

bool is_safe_value(std::string_view value) {
  if (value.empty() || value.size() > kLongestValue) return false;
  // A backslash is refused because CSS escapes could hide a name from the search below: "u\72l("
  // reads as "url(".
  if (value.find_first_of("\\<}{;") != std::string_view::npos) return false;
  const std::string lower = ascii_lower(value);
  return std::none_of(
      kRefusedInValues.begin(), kRefusedInValues.end(),
      [&](std::string_view refused) { return lower.find(refused) != std::string::npos; });
}

// The block's kept declarations, each "  {property}: {value};", joined by line breaks.
std::string declarations(std::string_view block) {
  std::string out;
  for (const std::string_view piece : split(block, ';')) {
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    // CSS property names ignore case, but kProperties is lower-case, so the name is lowered before
    // the search; the value keeps its case. " COLOR : Red" gives "  color: Red;".
    const std::string property = ascii_lower(trim(piece.substr(0, colon)));
    const std::string_view value = trim(piece.substr(colon + 1));
    if (!std::binary_search(kProperties.begin(), kProperties.end(), property)) continue;
    if (!is_safe_value(value)) continue;
    if (!out.empty()) out += '\n';
    out += "  ";
    out += property;
    out += ": ";
    out += value;
    out += ';';
  }
  return out;
}

// The position just past the "}" that closes the block opening at `open`, or none.
std::optional<std::size_t> past_balanced_block(std::string_view text, std::size_t open) {
  std::size_t depth = 0;
  // `open` must be the position of a "{", or the unsigned depth would wrap at a leading "}". For
  // "{a{}}" from 0 the depth runs 1, 2, 1, 0 and the result is 5.
  for (std::size_t at = open; at < text.size(); ++at) {
    if (text[at] == '{') ++depth;
    if (text[at] == '}' && --depth == 0) return at + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string sanitize(std::string_view sheet, std::string_view id) {
  const std::string text = without_comments(sheet);
  const std::string_view rest = text;
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t open = rest.find('{', at);
    if (open == std::string_view::npos) return out;
    const std::string_view selectors = trim(rest.substr(at, open - at));
    // An at-rule that ends in ";" has no block of its own, so the rule after it is taken as its
    // block and dropped too.
    if (selectors.starts_with('@')) {
      const std::optional<std::size_t> after = past_balanced_block(rest, open);
      if (!after) return out;
      at = *after;
      continue;
    }
    const std::size_t close = rest.find('}', open + 1);
    if (close == std::string_view::npos) return out;
    at = close + 1;
    const std::optional<std::string> scope = scoped(selectors, id);
    if (!scope) continue;
    const std::string kept = declarations(rest.substr(open + 1, close - open - 1));
    if (kept.empty()) continue;
    out += *scope;
    out += " {\n";
    out += kept;
    out += "\n}\n";
  }
}

}  // namespace kimbet::themes
