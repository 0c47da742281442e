/*
 * Recognises single pieces of Markdown syntax at a known position: HTML tags and block starts,
 * autolinks, the parts of links, entities and escapes. A construct scanner takes the text and the
 * index of the opening character, which the caller has already seen, and answers the index just
 * past the construct or kNoMatch. The text is only read; decoded output is appended to the
 * caller's string. No state outlives a call except the HtmlMemo that the caller hands to
 * inline_html.
 */
#include "markdown/scanners.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <unicode/uchar.h>

#include "support/utf8.h"

namespace kimbet::markdown::scan {

namespace {

struct Entity {
  std::string_view name;
  std::string_view text;
};

// The table must be sorted by name in byte order, because entity() searches it by bisection. Names
// stand without the "&" and ";".
constexpr Entity kEntities[] = {
#include "markdown/entity_table.inc"
};

// Only `text` is lowered, so `word` must be lower case already. `at` may equal the text's size but
// not pass it, or the subtraction wraps around.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The first position at or after `from` where `needle` occurs, or kNoMatch.
std::size_t find(std::string_view text, std::size_t from, std::string_view needle) {
  if (from > text.size()) return kNoMatch;
  std::size_t found = text.find(needle, from);
  return found == std::string_view::npos ? kNoMatch : found;
}

// Searches for a terminator unless an earlier search from no later position already failed.
std::size_t find_remembered(std::string_view text, std::size_t from, std::string_view needle,
                            std::size_t& no_end_after) {
  // If no terminator follows position 4, none follows 11 either. In "<!-- a <!-- b" the first
  // search fails from 4 and the second, from 11, returns without reading, so many unclosed openers
  // do not each scan to the end. A memo value holds for one needle in one text only.
  if (from >= no_end_after) return kNoMatch;
  std::size_t found = find(text, from, needle);
  if (found == kNoMatch) no_end_after = from;
  return found;
}

bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f');
}

bool is_tag_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_tag_whitespace(std::string_view text, std::size_t at) {
  while (at < text.size() && is_tag_whitespace(text[at])) ++at;
  return at;
}

// A tag name [A-Za-z][A-Za-z0-9-]* at `at`; answers its end, or `at` when there is none.
std::size_t tag_name(std::string_view text, std::size_t at) {
  if (at >= text.size() || !is_ascii_alpha(text[at])) return at;
  ++at;
  while (at < text.size() && (is_ascii_alnum(text[at]) || text[at] == '-')) ++at;
  return at;
}

// `at` is the "<". At the top of each round `p` is the end of the tag name or of the last
// attribute. In `<a href="x">` the name ends at 2, the attribute runs from 3 to 11, and the ">"
// found there gives 12.
std::size_t open_tag(std::string_view text, std::size_t at) {
  std::size_t p = tag_name(text, at + 1);
  if (p == at + 1) return kNoMatch;
  const std::size_t n = text.size();
  for (;;) {
    std::size_t q = skip_tag_whitespace(text, p);
    if (q < n && text[q] == '>') return q + 1;
    if (q + 1 < n && text[q] == '/' && text[q + 1] == '>') return q + 2;
    // With no whitespace skipped, an attribute would touch what precedes it, so `<a b="c"d>` is no
    // tag.
    if (q == p || q >= n) return kNoMatch;
    // An attribute: name, then optionally "=" and a value.
    char c = text[q];
    if (!(is_ascii_alpha(c) || c == '_' || c == ':')) return kNoMatch;
    ++q;
    while (q < n && (is_ascii_alnum(text[q]) || text[q] == '_' || text[q] == '.' ||
                     text[q] == ':' || text[q] == '-')) {
      ++q;
    }
    std::size_t r = skip_tag_whitespace(text, q);
    if (r < n && text[r] == '=') {
      r = skip_tag_whitespace(text, r + 1);
      if (r >= n) return kNoMatch;
      if (text[r] == '"' || text[r] == '\'') {
        std::size_t close = text.find(text[r], r + 1);
        if (close == std::string_view::npos) return kNoMatch;
        p = close + 1;
      } else {
        std::size_t v = r;
        while (v < n && !is_tag_whitespace(text[v]) && text[v] != '"' && text[v] != '\'' &&
               text[v] != '=' && text[v] != '<' && text[v] != '>' && text[v] != '`') {
          ++v;
        }
        if (v == r) return kNoMatch;
        p = v;
      }
    } else {
      // Continuing from `q`, not `r`, leaves the whitespace after a valueless attribute unread. It
      // is the separator the next round asks for, as in "<a b c>".
      p = q;
    }
  }
}

// After the name only whitespace may precede the ">", so a closing tag with attributes does not
// match.
std::size_t closing_tag(std::string_view text, std::size_t at) {
  std::size_t p = tag_name(text, at + 2);
  if (p == at + 2) return kNoMatch;
  p = skip_tag_whitespace(text, p);
  if (p < text.size() && text[p] == '>') return p + 1;
  return kNoMatch;
}

constexpr std::string_view kBlockTags[] = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul"};

// These names open and close HTML blocks of kind 1 and are barred from kind 7. They must be lower
// case for starts_with_ci.
constexpr std::string_view kRawTags[] = {"pre", "script", "style", "textarea"};

bool is_block_tag(std::string_view name) {
  char lower[16];
  // The bound protects the buffer and loses nothing, as the longest names in the table have 10
  // characters.
  if (name.size() >= sizeof lower) return false;
  for (std::size_t i = 0; i < name.size(); ++i) lower[i] = ascii_lower(name[i]);
  std::string_view key(lower, name.size());
  return std::find(std::begin(kBlockTags), std::end(kBlockTags), key) != std::end(kBlockTags);
}

bool is_raw_tag(std::string_view name) {
  for (std::string_view raw : kRawTags) {
    // Comparing sizes first keeps "prefix" from passing as "pre".
    if (name.size() == raw.size() && starts_with_ci(name, 0, raw)) return true;
  }
  return false;
}

bool ends_line(std::string_view line, std::size_t at) {
  while (at < line.size() && is_space_or_tab(line[at])) ++at;
  return at >= line.size();
}

}  // namespace

// Needs `at` inside the text. Ill-formed input gives U+FFFD with length 1, so a caller that
// advances by the length always moves on and retries at the next byte. The bytes C3 A9 give 3,
// then (3 << 6) | 0x29 = 0xE9, with length 2.
char32_t decode(std::string_view text, std::size_t at, std::size_t* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t left = text.size() - at;
  unsigned char b0 = s[0];
  *length = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t c;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (left <= need) return 0xFFFD;
  for (std::size_t i = 1; i <= need; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (s[i] & 0x3F);
  }
  // `min` rejects overlong forms: E0 80 80 has the right shape but decodes to 0, below 0x800.
  // Surrogates and values past U+10FFFF are ill-formed as well.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  *length = need + 1;
  return c;
}

char32_t decode_before(std::string_view text, std::size_t at) {
  // The start of the text reads as a line ending, so callers need no special case for it.
  if (at == 0) return U'\n';
  std::size_t start = at - 1;
  // Step back over at most three continuation bytes to the lead byte.
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t length;
  char32_t c = decode(text, start, &length);
  // A sequence that does not end exactly at `at` means the byte before `at` is a stray one, not
  // the tail of the character found.
  if (start + length != at) return 0xFFFD;
  return c;
}

bool is_unicode_whitespace(char32_t c) {
  if (c < 0x80) return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  // Beyond ASCII only space separators count, so U+00A0 does and the line separator U+2028 does
  // not.
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool is_unicode_punctuation(char32_t c) {
  if (c < 0x80) return is_ascii_punctuation(static_cast<char>(c));
  // Symbols count along with punctuation, so currency and math signs are included.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

// Answers the block's kind, 1 to 7, or 0 for none, for a "<" at `at`. Kinds are tried in rising
// order, and the first that fits decides how html_block_end looks for the end. The end of `line`
// counts as a delimiter after a tag name.
int html_block_start(std::string_view line, std::size_t at, bool may_be_kind7) {
  if (at + 1 >= line.size()) return 0;
  char next = line[at + 1];
  if (is_ascii_alpha(next)) {
    std::size_t end = tag_name(line, at + 1);
    std::string_view name = line.substr(at + 1, end - at - 1);
    if (is_raw_tag(name) && (end >= line.size() || is_space_or_tab(line[end]) || line[end] == '>'))
      return 1;
  }
  if (line.substr(at).starts_with("<!--")) return 2;
  if (next == '?') return 3;
  if (next == '!' && at + 2 < line.size() && is_ascii_alpha(line[at + 2])) return 4;
  if (line.substr(at).starts_with("<![CDATA[")) return 5;
  std::size_t name_at = next == '/' ? at + 2 : at + 1;
  std::size_t end = tag_name(line, name_at);
  // Kind 6 needs just the name and a delimiter, so an unfinished "<div class=" already starts a
  // block.
  if (end > name_at && is_block_tag(line.substr(name_at, end - name_at))) {
    if (end >= line.size() || is_space_or_tab(line[end]) || line[end] == '>' ||
        (line[end] == '/' && end + 1 < line.size() && line[end + 1] == '>')) {
      return 6;
    }
  }
  // Kind 7 takes any other name but needs the complete tag alone on the rest of the line: "<b>"
  // starts a block, "<b> x" does not.
  if (may_be_kind7 && end > name_at && !is_raw_tag(line.substr(name_at, end - name_at))) {
    std::size_t tag_end = open_or_closing_tag(line, at);
    if (tag_end != kNoMatch && ends_line(line, tag_end)) return 7;
  }
  return 0;
}

bool html_block_end(int kind, std::string_view line) {
  switch (kind) {
    case 1:
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '<' || line[i + 1] != '/') continue;
        for (std::string_view raw : kRawTags) {
          // Any raw closing tag ends the block, whichever one opened it: "</style>" also ends a
          // block begun by "<pre>".
          if (starts_with_ci(line, i + 2, raw) && i + 2 + raw.size() < line.size() &&
              line[i + 2 + raw.size()] == '>') {
            return true;
          }
        }
      }
      return false;
    case 2:
      return line.find("-->") != std::string_view::npos;
    case 3:
      return line.find("?>") != std::string_view::npos;
    case 4:
      return line.find('>') != std::string_view::npos;
    case 5:
      return line.find("]]>") != std::string_view::npos;
    // For kinds 6 and 7 nothing within a line marks the end, so the caller has to end them by
    // another rule.
    default:
      return false;
  }
}

std::size_t open_or_closing_tag(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return kNoMatch;
  return text[at + 1] == '/' ? closing_tag(text, at) : open_tag(text, at);
}

std::size_t inline_html(std::string_view text, std::size_t at, HtmlMemo& memo) {
  if (at + 1 >= text.size()) return kNoMatch;
  char next = text[at + 1];
  if (is_ascii_alpha(next)) return open_tag(text, at);
  if (next == '/') return closing_tag(text, at);
  if (next == '?') {
    std::size_t end = find_remembered(text, at + 2, "?>", memo.no_instruction_end_after);
    return end == kNoMatch ? kNoMatch : end + 2;
  }
  if (next != '!') return kNoMatch;
  std::string_view rest = text.substr(at);
  if (rest.starts_with("<!--")) {
    // These two are whole comments. The search below starts after "<!--" and would miss their end,
    // since the dashes of the opener serve the closer too.
    if (rest.starts_with("<!-->")) return at + 5;
    if (rest.starts_with("<!--->")) return at + 6;
    std::size_t end = find_remembered(text, at + 4, "-->", memo.no_comment_end_after);
    return end == kNoMatch ? kNoMatch : end + 3;
  }
  if (rest.starts_with("<![CDATA[")) {
    std::size_t end = find_remembered(text, at + 9, "]]>", memo.no_cdata_end_after);
    return end == kNoMatch ? kNoMatch : end + 3;
  }
  if (at + 2 < text.size() && is_ascii_alpha(text[at + 2])) {
    std::size_t end = find_remembered(text, at + 3, ">", memo.no_declaration_end_after);
    return end == kNoMatch ? kNoMatch : end + 1;
  }
  return kNoMatch;
}

std::size_t uri_autolink(std::string_view text, std::size_t at) {
  std::size_t p = at + 1;
  const std::size_t n = text.size();
  if (p >= n || !is_ascii_alpha(text[p])) return kNoMatch;
  std::size_t scheme_start = p++;
  while (p < n && (is_ascii_alnum(text[p]) || text[p] == '+' || text[p] == '.' || text[p] == '-')) {
    // Reached with 32 scheme characters read and another one waiting. Together with the lower
    // bound below, a scheme has 2 to 32 characters, so "<a:b>" is no autolink.
    if (p - scheme_start >= 32) return kNoMatch;
    ++p;
  }
  if (p - scheme_start < 2 || p >= n || text[p] != ':') return kNoMatch;
  for (++p; p < n; ++p) {
    // Unsigned, so that the bytes of non-ASCII characters do not turn negative and pass for
    // control characters.
    auto c = static_cast<unsigned char>(text[p]);
    if (c == '>') return p + 1;
    if (c <= 0x20 || c == 0x7F || c == '<') return kNoMatch;
  }
  return kNoMatch;
}

std::size_t email_autolink(std::string_view text, std::size_t at) {
  constexpr std::string_view kLocal = ".!#$%&'*+/=?^_`{|}~-";
  std::size_t p = at + 1;
  const std::size_t n = text.size();
  std::size_t local_start = p;
  while (p < n && (is_ascii_alnum(text[p]) || kLocal.find(text[p]) != std::string_view::npos)) ++p;
  if (p == local_start || p >= n || text[p] != '@') return kNoMatch;
  ++p;
  // Domain labels: [A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])? separated by dots.
  for (;;) {
    std::size_t label_start = p;
    while (p < n && (is_ascii_alnum(text[p]) || text[p] == '-')) ++p;
    std::size_t length = p - label_start;
    // The zero test comes first because an empty label may start at the end of the text, where
    // text[label_start] must not be read. It also rejects "a@b..c".
    if (length == 0 || length > 63 || text[label_start] == '-' || text[p - 1] == '-')
      return kNoMatch;
    if (p >= n) return kNoMatch;
    if (text[p] == '>') return p + 1;
    if (text[p] != '.') return kNoMatch;
    ++p;
  }
}

// `at` is the "[", and the answer lies past the "]". An unescaped "[" inside ends the attempt. An
// empty label matches, so a caller that needs content must check for it.
std::size_t link_label(std::string_view text, std::size_t at) {
  const std::size_t n = text.size();
  std::size_t p = at + 1;
  while (p < n) {
    char c = text[p];
    if (c == '[') return kNoMatch;
    if (c == ']') return p + 1;
    if (c == '\\' && p + 1 < n && is_ascii_punctuation(text[p + 1])) {
      p += 2;
    } else {
      ++p;
    }
    // Counts bytes between the brackets, backslashes included, and so bounds the scan when no "]"
    // comes.
    if (p - at - 1 > kMaxLabel) return kNoMatch;
  }
  return kNoMatch;
}

// The inner range leaves out the angle brackets and is set only on a match. A bare destination
// stops before the first unbalanced ")", space or control character: in "(a(b)c)" read from 1, the
// inner pair balances and the scan stops at 6.
std::size_t link_destination(std::string_view text, std::size_t at, std::size_t* inner_begin,
                             std::size_t* inner_end) {
  const std::size_t n = text.size();
  std::size_t i = at;
  if (i < n && text[i] == '<') {
    for (++i; i < n; ++i) {
      char c = text[i];
      if (c == '>') {
        *inner_begin = at + 1;
        *inner_end = i;
        return i + 1;
      }
      if (c == '\\') {
        ++i;
      } else if (c == '\n' || c == '\r' || c == '<') {
        return kNoMatch;
      }
    }
    return kNoMatch;
  }
  std::size_t depth = 0;
  while (i < n) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < n && is_ascii_punctuation(text[i + 1])) {
      i += 2;
    } else if (c == '(') {
      if (++depth > 32) return kNoMatch;
      ++i;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
      ++i;
    } else if (c <= 0x20 || c == 0x7F) {
      // A bare destination cannot begin with a space or control character, yet one that meets ")"
      // at once matches as empty, as in "()".
      if (i == at) return kNoMatch;
      break;
    } else {
      ++i;
    }
  }
  if (i >= n || depth != 0) return kNoMatch;
  *inner_begin = at;
  *inner_end = i;
  return i;
}

// Answers the index past the closing delimiter. Line endings are accepted inside, and blank lines
// are not looked for here.
std::size_t link_title(std::string_view text, std::size_t at) {
  const std::size_t n = text.size();
  if (at >= n) return kNoMatch;
  char open = text[at];
  char close;
  if (open == '"' || open == '\'') {
    close = open;
  } else if (open == '(') {
    close = ')';
  } else {
    return kNoMatch;
  }
  for (std::size_t i = at + 1; i < n; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < n && is_ascii_punctuation(text[i + 1])) {
      ++i;
    } else if (c == close) {
      return i + 1;
    } else if (open == '(' && c == '(') {
      return kNoMatch;
    }
  }
  return kNoMatch;
}

// Crosses any number of line endings, so a caller that allows only one has to check the skipped
// part itself.
std::size_t skip_whitespace(std::string_view text, std::size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
    ++at;
  }
  return at;
}

// Appends to `out` only on a match and leaves it untouched otherwise, which lets callers copy the
// "&" themselves. "&#35;" reads the value 35, appends "#" and answers 5.
std::size_t entity(std::string_view text, std::size_t at, std::string& out) {
  const std::size_t n = text.size();
  std::size_t p = at + 1;
  if (p < n && text[p] == '#') {
    ++p;
    bool hex = p < n && (text[p] == 'x' || text[p] == 'X');
    if (hex) ++p;
    std::size_t digits_start = p;
    char32_t value = 0;
    while (p < n && (hex ? is_hex_digit(text[p]) : is_ascii_digit(text[p]))) {
      // The digit limits also keep `value` far from overflow: at most 0xFFFFFF in hex and 9999999
      // in decimal.
      if (p - digits_start >= (hex ? 6u : 7u)) return kNoMatch;
      char c = text[p];
      int digit = is_ascii_digit(c) ? c - '0' : (ascii_lower(c) - 'a' + 10);
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      ++p;
    }
    if (p == digits_start || p >= n || text[p] != ';') return kNoMatch;
    // A number that is no valid character still matches, but yields the replacement character.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    support::utf8::append(out, value);
    return p + 1;
  }
  std::size_t name_start = p;
  while (p < n && is_ascii_alnum(text[p]) && p - name_start < 32) ++p;
  if (p == name_start || p >= n || text[p] != ';') return kNoMatch;
  std::string_view name = text.substr(name_start, p - name_start);
  auto found = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                                [](const Entity& e, std::string_view key) { return e.name < key; });
  // lower_bound gives the first name not less than the key, which may be a different one. Names
  // match with their case.
  if (found == std::end(kEntities) || found->name != name) return kNoMatch;
  out.append(found->text);
  return p + 1;
}

// Output is not read again, so "&#38;lt;" becomes "&lt;" and stops there. Backslashes are copied
// as they are, unlike in unescape.
void decode_entities(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = text[i] == '&' ? entity(text, i, out) : kNoMatch;
    if (end == kNoMatch) {
      out.push_back(text[i]);
      ++i;
    } else {
      i = end;
    }
  }
}

// False means unescape would change nothing, so the text can be used without a copy. True is only
// a hint: a lone "&" also gives it.
bool may_need_unescape(std::string_view text) {
  return text.find_first_of("\\&") != std::string_view::npos;
}

void unescape(std::string_view text, std::string& out) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    char c = text[i];
    // Escapes go before entities, so the "&" in "\&#35;" is copied plainly and the rest stays
    // literal. A backslash before anything but punctuation is kept.
    if (c == '\\' && i + 1 < n && is_ascii_punctuation(text[i + 1])) {
      out.push_back(text[i + 1]);
      i += 2;
    } else if (c == '&') {
      std::size_t end = entity(text, i, out);
      if (end == kNoMatch) {
        out.push_back('&');
        ++i;
      } else {
        i = end;
      }
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

}  // namespace kimbet::markdown::scan
