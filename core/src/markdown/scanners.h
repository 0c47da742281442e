#pragma once
// Internal to the parser: character classes and the scanners of CommonMark's small
// syntaxes (HTML tags, autolinks, link labels, destinations and titles, entities). Each
// scanner reads `text` from byte `at` and answers the end of what it recognised, or
// kNoMatch; none looks further than the construct it reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kimbet::markdown::scan {

inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);
// Link labels hold at most this many bytes between their brackets.
inline constexpr std::size_t kMaxLabel = 999;

inline bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
}
inline bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}
// Space, tab, line feed, line tabulation, form feed, carriage return.
inline bool is_ascii_whitespace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool is_ascii_alpha(char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_alnum(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
inline bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// The code point that starts at `at` (U+FFFD for an ill-formed byte, which counts as one
// byte), and its length in bytes through `length`.
char32_t decode(std::string_view text, std::size_t at, std::size_t* length);
// The code point that ends just before `at`; a line feed stands for the start of the text.
char32_t decode_before(std::string_view text, std::size_t at);
// Unicode white space as CommonMark counts it: Zs, tab, line feed, form feed, return.
bool is_unicode_whitespace(char32_t c);
// A character of the Unicode general categories P (punctuation) or S (symbol).
bool is_unicode_punctuation(char32_t c);

// The kind (1-7) of HTML block that a line starting with "<" at `at` opens, or 0.
// Kind 7 is answered only when `may_be_kind7` (it cannot interrupt a paragraph).
int html_block_start(std::string_view line, std::size_t at, bool may_be_kind7);
// Whether a line holds the end condition of an HTML block of kind 1-5.
bool html_block_end(int kind, std::string_view line);

// Remembers which terminators a text lacks, so that repeated openers of comments,
// processing instructions, declarations and CDATA sections are rejected at once.
struct HtmlMemo {
  std::size_t no_comment_end_after = kNoMatch;
  std::size_t no_instruction_end_after = kNoMatch;
  std::size_t no_declaration_end_after = kNoMatch;
  std::size_t no_cdata_end_after = kNoMatch;
};
// Raw inline HTML at "<": an open or closing tag, comment, processing instruction,
// declaration or CDATA section.
std::size_t inline_html(std::string_view text, std::size_t at, HtmlMemo& memo);
// A complete open tag at "<" (any name) or closing tag; for HTML block kind 7.
std::size_t open_or_closing_tag(std::string_view text, std::size_t at);
// "<scheme:...>" at "<".
std::size_t uri_autolink(std::string_view text, std::size_t at);
// "<local@domain>" at "<".
std::size_t email_autolink(std::string_view text, std::size_t at);

// A link label "[...]" at "[": no unescaped brackets inside, at most kMaxLabel bytes.
// Answers the end after "]"; the label is [at + 1, end - 1).
std::size_t link_label(std::string_view text, std::size_t at);
// A link destination at `at`: "<...>" (no line ending or unescaped "<" inside) or a run
// without spaces or controls whose parentheses balance (at most 32 deep), possibly empty.
// `inner_begin` and `inner_end` receive the destination without angle brackets.
std::size_t link_destination(std::string_view text, std::size_t at, std::size_t* inner_begin,
                             std::size_t* inner_end);
// A link title at `at`: '"..."', "'...'" or "(...)". The title is [at + 1, end - 1).
std::size_t link_title(std::string_view text, std::size_t at);
// Spaces, tabs and line endings from `at`; answers the first other position.
std::size_t skip_whitespace(std::string_view text, std::size_t at);

// A character reference at "&": "&name;", "&#digits;" or "&#xhex;". On a match appends
// the characters it stands for to `out` and answers the end.
std::size_t entity(std::string_view text, std::size_t at, std::string& out);
// The text with backslash escapes and character references resolved.
void unescape(std::string_view text, std::string& out);
// The text with character references resolved (backslashes kept).
void decode_entities(std::string_view text, std::string& out);
// True when the text holds a backslash or an ampersand, so that unescaping may change it.
bool may_need_unescape(std::string_view text);

}  // namespace kimbet::markdown::scan
