#include "support/unicode.h"

#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "support/utf8.h"

namespace kimbet::support::unicode {
namespace {

// ICU takes 32-bit lengths; longer texts are mapped in pieces of this size.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// The end of the longest prefix of at most `limit` bytes that does not split a character.
std::size_t piece_end(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end == 0 ? limit : end;
}

void append_lower(std::string& out, std::string_view piece) {
  const auto length = static_cast<int32_t>(piece.size());
  const std::size_t start = out.size();
  // Lower-casing rarely grows a text; İ (2 bytes) to i̇ (3 bytes) is the worst case.
  int32_t capacity = length + length / 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + static_cast<std::size_t>(capacity));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = icu::CaseMap::utf8ToLower(
        "", 0, piece.data(), length, out.data() + start, capacity, nullptr, status);
    if (U_SUCCESS(status)) {
      out.resize(start + static_cast<std::size_t>(written));
      return;
    }
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    capacity = written;
  }
  // ICU refused the text: keep it as it is rather than lose it.
  out.resize(start);
  out.append(piece);
}

}  // namespace

// clang-format off
Category category(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER: return Category::Lu;
    case U_LOWERCASE_LETTER: return Category::Ll;
    case U_TITLECASE_LETTER: return Category::Lt;
    case U_MODIFIER_LETTER: return Category::Lm;
    case U_OTHER_LETTER: return Category::Lo;
    case U_NON_SPACING_MARK: return Category::Mn;
    case U_COMBINING_SPACING_MARK: return Category::Mc;
    case U_ENCLOSING_MARK: return Category::Me;
    case U_DECIMAL_DIGIT_NUMBER: return Category::Nd;
    case U_LETTER_NUMBER: return Category::Nl;
    case U_OTHER_NUMBER: return Category::No;
    case U_CONNECTOR_PUNCTUATION: return Category::Pc;
    case U_DASH_PUNCTUATION: return Category::Pd;
    case U_START_PUNCTUATION: return Category::Ps;
    case U_END_PUNCTUATION: return Category::Pe;
    case U_INITIAL_PUNCTUATION: return Category::Pi;
    case U_FINAL_PUNCTUATION: return Category::Pf;
    case U_OTHER_PUNCTUATION: return Category::Po;
    case U_MATH_SYMBOL: return Category::Sm;
    case U_CURRENCY_SYMBOL: return Category::Sc;
    case U_MODIFIER_SYMBOL: return Category::Sk;
    case U_OTHER_SYMBOL: return Category::So;
    case U_SPACE_SEPARATOR: return Category::Zs;
    case U_LINE_SEPARATOR: return Category::Zl;
    case U_PARAGRAPH_SEPARATOR: return Category::Zp;
    case U_CONTROL_CHAR: return Category::Cc;
    case U_FORMAT_CHAR: return Category::Cf;
    case U_SURROGATE: return Category::Cs;
    case U_PRIVATE_USE_CHAR: return Category::Co;
    default: return Category::Cn;
  }
}
// clang-format on

namespace beyond_ascii {

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  const Category found = category(c);
  return found == Category::Nd || found == Category::Nl || found == Category::No;
}

bool is_uppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

}  // namespace beyond_ascii

std::string_view script(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
  const char* name = U_SUCCESS(status) ? uscript_getShortName(code) : nullptr;
  return name ? std::string_view(name) : std::string_view("Zzzz");
}

std::string_view trim(std::string_view text) {
  // From each end inwards, so that the middle of the text is never read.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t at = begin;
    if (!is_white_space(utf8::next(text, at))) break;
    begin = at;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t at = start;
    // A stray continuation byte decodes short of the end: not white space.
    if (!is_white_space(utf8::next(text, at)) || at != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t end = piece_end(text, kPiece);
    append_lower(out, text.substr(0, end));
    text.remove_prefix(end);
  }
  return out;
}

}  // namespace kimbet::support::unicode
