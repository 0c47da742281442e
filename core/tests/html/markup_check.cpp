/*
 * Reads HTML once from left to right and returns a description of the first fault, or an empty
 * string if there is none. Text between tags goes through text_fault; a tag is then checked for a
 * known name and quoted attributes, and a stack of open elements pairs it with its closing tag.
 * The rules are narrower than HTML's own: capitals in element names, unquoted values and omitted
 * closing tags are faults.
 */
#include "html/markup_check.h"

#include <cctype>
#include <cstddef>
#include <set>
#include <vector>

namespace kimbet::conversion::html::testing {
namespace {

// An element newly written by the renderer must be added here, or it is reported as foreign.
const std::set<std::string, std::less<>> kElements = {
    "a",    "article", "blockquote", "body",   "br",    "code", "del",  "div",  "em",    "figure",
    "h1",   "h2",      "h3",         "h4",     "h5",    "h6",   "hr",   "html", "img",   "input",
    "li",   "mark",    "meta",       "nav",    "ol",    "p",    "path", "pre",  "rp",    "rt",
    "ruby", "section", "span",       "strong", "style", "sub",  "sup",  "svg",  "table", "tbody",
    "td",   "th",      "thead",      "title",  "tr",    "ul"};
// These are never put on the stack, so they need no slash, and a closing br is reported as closing
// nothing open.
const std::set<std::string, std::less<>> kVoid = {"br", "hr", "img", "input", "meta"};

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Whether a reference starts at `at` (an "&").
bool reference_at(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    // Letters a to f count only after an x: &#xE9; passes, but &#E9; stops before its first digit
    // and fails.
    while (i < text.size() && (std::isxdigit(static_cast<unsigned char>(text[i])) != 0) &&
           (hex || std::isdigit(static_cast<unsigned char>(text[i])) != 0)) {
      ++i;
    }
    return i > digits && i < text.size() && text[i] == ';';
  }
  // Named references are judged by form alone, letters or digits and then a semicolon.
  const std::size_t letters = i;
  while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])) != 0) ++i;
  return i > letters && i < text.size() && text[i] == ';';
}

std::string text_fault(std::string_view text, std::size_t offset) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' || text[i] == '>')
      return "bare " + std::string(1, text[i]) + " at " + std::to_string(offset + i);
    if (text[i] == '&' && !reference_at(text, i)) return "bare & at " + std::to_string(offset + i);
  }
  return {};
}

}  // namespace

std::string markup_fault(std::string_view html) {
  // The innermost open element is last.
  std::vector<std::string> open;
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t tag = html.find('<', at);
    // Without a further tag, npos as the length takes all the remaining text.
    const auto fault =
        text_fault(html.substr(at, tag == std::string_view::npos ? tag : tag - at), at);
    if (!fault.empty()) return fault;
    if (tag == std::string_view::npos) break;
    // The first ">" ends the tag even inside quotes, so a bare one in a value shows up as an open
    // attribute.
    const std::size_t close = html.find('>', tag);
    if (close == std::string_view::npos) return "unclosed tag at " + std::to_string(tag);
    const std::string_view inside = html.substr(tag + 1, close - tag - 1);
    at = close + 1;
    if (inside == "!doctype html") continue;
    const bool closing = inside.starts_with('/');
    std::size_t i = closing ? 1 : 0;
    const std::size_t name_begin = i;
    while (i < inside.size() && name_character(inside[i])) ++i;
    const std::string name(inside.substr(name_begin, i - name_begin));
    if (!kElements.contains(name)) return "foreign tag <" + std::string(inside) + ">";
    if (closing) {
      if (i != inside.size()) return "closing tag with more: " + std::string(inside);
      // Only the innermost element may close: em, strong, then a closing em is a fault.
      if (open.empty() || open.back() != name) return "</" + name + "> closes nothing open";
      open.pop_back();
      continue;
    }
    bool self_closed = false;
    while (i < inside.size()) {
      // Both endings occur in the rendered HTML, with a space for img and without one for input.
      if (inside.substr(i) == "/" || inside.substr(i) == " /") {
        self_closed = true;
        break;
      }
      // Exactly one space stands before an attribute; a second one is read as an empty name and
      // fails the test for a value.
      if (inside[i] != ' ') return "bad attribute in <" + std::string(inside) + ">";
      ++i;
      // Attribute names may also hold capitals and a colon, as viewBox in SVG does.
      while (i < inside.size() && (name_character(inside[i]) || inside[i] == ':' ||
                                   (inside[i] >= 'A' && inside[i] <= 'Z'))) {
        ++i;
      }
      if (inside.compare(i, 2, "=\"") != 0)
        return "attribute without value in <" + std::string(inside) + ">";
      const std::size_t value = i + 2;
      const std::size_t end = inside.find('"', value);
      if (end == std::string_view::npos) return "open attribute in <" + std::string(inside) + ">";
      const auto value_fault = text_fault(inside.substr(value, end - value), tag);
      if (!value_fault.empty()) return value_fault + " in an attribute";
      i = end + 1;
    }
    // Style sheets may hold a bare ">", so their content is skipped unchecked, up to and over the
    // 8 characters of the closing tag.
    if (name == "style") {
      const std::size_t end = html.find("</style>", at);
      if (end == std::string_view::npos) return "unclosed style";
      at = end + 8;
      continue;
    }
    if (!self_closed && !kVoid.contains(name)) open.push_back(name);
  }
  // The page's html and body elements are closed; a body alone leaves nothing open.
  if (!open.empty()) return "<" + open.back() + "> left open";
  return {};
}

}  // namespace kimbet::conversion::html::testing
