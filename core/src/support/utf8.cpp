/*
 * Checks, repairs and converts UTF-8, and translates between byte offsets and UTF-16 offsets.
 * valid and lossy accept any bytes and rest on sequence, which measures one character or one
 * ill-formed piece at a time. The counting and offset functions look only at lead bytes and
 * to_utf16 decodes without checks, so their input must already be well-formed. Everything that
 * produces UTF-8 from code points goes through append, which keeps surrogates out of the result.
 */
#include "support/utf8.h"

#include <cstdint>
#include <cstring>

namespace kimbet::support::utf8 {
namespace {

// Length of the well-formed sequence starting at `at`, or the length of its maximal
// ill-formed subpart negated (at least -1).
int sequence(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) return 1;
  int need;
  // These bounds apply to the second byte only. After E0 and F0 the raised lower bound rejects
  // overlong forms, after ED the lowered upper bound rejects surrogates, and after F4 it stops at
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Stray continuation bytes, C0, C1 and F5 to FF can start no character.
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // The k bytes before the failure form the ill-formed piece. For E2 82 41 the third byte fails
    // at k = 2, so the result is -2 and 41 is read again as a character of its own.
    if (at + k >= s.size()) return -k;
    const unsigned char b = byte(at + k);
    const unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
    if (b < low || b > high) return -k;
  }
  return need + 1;
}

}  // namespace

bool valid(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, the bulk of most texts, are checked eight bytes at a time.
    while (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      // A set top bit marks a non-ASCII byte somewhere in the word. i stays at the word's start,
      // and sequence steps from there one character at a time.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    const int n = sequence(bytes, i);
    if (n < 0) return false;
    i += n;
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      append(out, kReplacement);
      i += -n;
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  return lossy(path.native());
}

void append(std::string& out, char32_t c) {
  // Replacing first keeps the branches below to code points that UTF-8 can encode.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Without branches, so that the compiler vectorises it: a search counts every byte of a
// document up to its last match.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    // Each byte that is not a continuation starts a character and counts one unit; a lead of F0 or
    // above adds the second half of a surrogate pair. Characters of 1, 3 and 4 bytes thus give 1 +
    // 1 + 2 = 4 units.
    units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + (byte >= 0xF0);
  }
  return units;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char ch : text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return count;
}

std::optional<std::size_t> byte_offset(std::string_view text, std::size_t units) {
  std::size_t seen = 0;
  std::size_t i = 0;
  while (seen < units) {
    // Reached only while units are still owed, so an offset equal to the text's length yields
    // text.size(), and 0 works on empty text.
    if (i >= text.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t width = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    seen += width == 4 ? 2 : 1;
    if (seen > units) return std::nullopt;  // inside a surrogate pair
    i += width;
  }
  return i;
}

std::size_t utf16_offset(std::string_view text, std::size_t bytes) {
  return utf16_length(text.substr(0, bytes));
}

std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 needs bytes, so this one reservation is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next(text, i);
    if (c >= 0x10000) {
      // The 20 bits above 0x10000 are split in half: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Only a high half directly followed by a low half is joined; a lone half goes to append as it
    // is and becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    append(out, c);
  }
  return out;
}

}  // namespace kimbet::support::utf8
