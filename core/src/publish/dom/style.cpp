/*
 * Reads style text into (property, value) pairs and writes such pairs back. declarations cuts the
 * text with split_top and passes each piece to declaration, which gives none for a piece it cannot
 * read. The pairs own their strings, so a caller can overwrite the attribute the text came from.
 */
#include "publish/dom/style.h"

#include "support/unicode.h"

namespace kimbet::publish::dom {

std::vector<std::string> split_top(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  auto add = [&](std::string_view piece) {
    piece = support::unicode::trim(piece);
    if (!piece.empty()) pieces.emplace_back(piece);
  };
  std::size_t start = 0;
  // Round and square brackets share this count. Split at ";", the text "a:url(x;y); b:c" gives
  // "a:url(x;y)" and "b:c"; a bracket never closed makes the rest one piece.
  std::size_t depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
    } else if (c == separator && depth == 0) {
      add(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) add(text.substr(start));
  return pieces;
}

std::optional<Declaration> declaration(std::string_view piece) {
  // Only the first colon splits, so "a:b:c" is the property "a" with the value "b:c".
  const std::size_t colon = piece.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string property(support::unicode::trim(piece.substr(0, colon)));
  const std::string_view value = support::unicode::trim(piece.substr(colon + 1));
  if (property.empty() || value.empty()) return std::nullopt;
  for (char& c : property) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return Declaration{std::move(property), std::string(value)};
}

std::vector<Declaration> declarations(std::string_view style) {
  std::vector<Declaration> list;
  for (const std::string& piece : split_top(style, ';')) {
    if (auto pair = declaration(piece)) list.push_back(std::move(*pair));
  }
  return list;
}

std::string write_style(const std::vector<Declaration>& list) {
  std::string out;
  for (const auto& [property, value] : list) {
    if (!out.empty()) out += ';';
    out += property;
    out += ':';
    out += value;
  }
  return out;
}

}  // namespace kimbet::publish::dom
