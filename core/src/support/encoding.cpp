/*
 * Resolves encoding labels to rows of one static table and converts whole documents to UTF-8 or
 * streams UTF-8 back out as encoded bytes. A row is recognised by its address, which selects
 * between the branches coded here and an ICU converter opened by the row's converter name.
 * Decoding takes all input in one call, and both UTF-16 input and ICU output pass through the same
 * surrogate-joining appender. Encoding goes through an Encoder that keeps its converter, and so
 * its shift state, from one feed to the next until a feed marked as last or a refused character
 * resets it. Encoded bytes reach the caller's sink in bounded pieces.
 */
#include "support/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "support/utf8.h"

namespace kimbet::support::encoding {
namespace {

struct Label {
  std::string_view label;
  // A plain position, so inserting or reordering rows in kEncodings silently redirects labels
  // unless these numbers and the named indices below it change too.
  std::size_t encoding;  // index into kEncodings
};

// The standard's encodings, each with the ICU converter that implements it.
constexpr std::array<Encoding, 40> kEncodings = {{
    {"UTF-8", nullptr},                               // 0
    {"IBM866", "ibm-866_P100-1995"},                  // 1
    {"ISO-8859-2", "ISO-8859-2"},                     // 2
    {"ISO-8859-3", "ISO-8859-3"},                     // 3
    {"ISO-8859-4", "ISO-8859-4"},                     // 4
    {"ISO-8859-5", "ISO-8859-5"},                     // 5
    {"ISO-8859-6", "ISO-8859-6"},                     // 6
    {"ISO-8859-7", "ISO-8859-7"},                     // 7
    {"ISO-8859-8", "ISO-8859-8"},                     // 8
    {"ISO-8859-8-I", "ISO-8859-8"},                   // 9: the same bytes in logical order
    {"ISO-8859-10", "iso-8859_10-1998"},              // 10
    {"ISO-8859-13", "ISO-8859-13"},                   // 11
    {"ISO-8859-14", "iso-8859_14-1998"},              // 12
    {"ISO-8859-15", "ISO-8859-15"},                   // 13
    {"ISO-8859-16", nullptr},                         // 14: not in ICU's data
    {"KOI8-R", "KOI8-R"},                             // 15
    {"KOI8-U", "KOI8-U"},                             // 16
    {"macintosh", "macos-0_2-10.2"},                  // 17
    {"windows-874", "windows-874-2000"},              // 18
    {"windows-1250", "windows-1250"},                 // 19
    {"windows-1251", "windows-1251"},                 // 20
    {"windows-1252", "windows-1252"},                 // 21
    {"windows-1253", "windows-1253"},                 // 22
    {"windows-1254", "windows-1254"},                 // 23
    {"windows-1255", "windows-1255"},                 // 24
    {"windows-1256", "windows-1256"},                 // 25
    {"windows-1257", "windows-1257"},                 // 26
    {"windows-1258", "windows-1258"},                 // 27
    {"x-mac-cyrillic", "macos-7_3-10.2"},             // 28
    {"GBK", "windows-936-2000"},                      // 29
    {"gb18030", "gb18030"},                           // 30
    {"Big5", "Big5-HKSCS"},                           // 31
    {"EUC-JP", "EUC-JP"},                             // 32
    {"ISO-2022-JP", "ISO_2022,locale=ja,version=0"},  // 33
    {"Shift_JIS", "windows-31j"},                     // 34
    {"EUC-KR", "windows-949-2000"},                   // 35
    {"replacement", nullptr},                         // 36
    {"UTF-16BE", nullptr},                            // 37
    {"UTF-16LE", nullptr},                            // 38
    {"x-user-defined", nullptr},                      // 39
}};

// These must stay equal to the row positions above. Together they name the rows with a null
// converter, each of which has its own branch in decode.
constexpr std::size_t kUtf8 = 0, kIso885916 = 14, kReplacementIndex = 36, kUtf16be = 37,
                      kUtf16le = 38, kUserDefined = 39;

// ISO-8859-16 from 0xA0 on; the bytes below are their own code points.
constexpr std::array<char16_t, 96> kIso885916High = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// Every label of the standard, sorted for binary search.
constexpr Label kLabels[] = {
    {"866", 1},
    {"ansi_x3.4-1968", 21},
    {"arabic", 6},
    {"ascii", 21},
    {"asmo-708", 6},
    {"big5", 31},
    {"big5-hkscs", 31},
    {"chinese", 29},
    {"cn-big5", 31},
    {"cp1250", 19},
    {"cp1251", 20},
    {"cp1252", 21},
    {"cp1253", 22},
    {"cp1254", 23},
    {"cp1255", 24},
    {"cp1256", 25},
    {"cp1257", 26},
    {"cp1258", 27},
    {"cp819", 21},
    {"cp866", 1},
    {"csbig5", 31},
    {"cseuckr", 35},
    {"cseucpkdfmtjapanese", 32},
    {"csgb2312", 29},
    {"csibm866", 1},
    {"csiso2022jp", 33},
    {"csiso2022kr", 36},
    {"csiso58gb231280", 29},
    {"csiso88596e", 6},
    {"csiso88596i", 6},
    {"csiso88598e", 8},
    {"csiso88598i", 9},
    {"csisolatin1", 21},
    {"csisolatin2", 2},
    {"csisolatin3", 3},
    {"csisolatin4", 4},
    {"csisolatin5", 23},
    {"csisolatin6", 10},
    {"csisolatin9", 13},
    {"csisolatinarabic", 6},
    {"csisolatincyrillic", 5},
    {"csisolatingreek", 7},
    {"csisolatinhebrew", 8},
    {"cskoi8r", 15},
    {"csksc56011987", 35},
    {"csmacintosh", 17},
    {"csshiftjis", 34},
    {"csunicode", 38},
    {"cyrillic", 5},
    {"dos-874", 18},
    {"ecma-114", 6},
    {"ecma-118", 7},
    {"elot_928", 7},
    {"euc-jp", 32},
    {"euc-kr", 35},
    {"gb18030", 30},
    {"gb2312", 29},
    {"gb_2312", 29},
    {"gb_2312-80", 29},
    {"gbk", 29},
    {"greek", 7},
    {"greek8", 7},
    {"hebrew", 8},
    {"hz-gb-2312", 36},
    {"ibm819", 21},
    {"ibm866", 1},
    {"iso-10646-ucs-2", 38},
    {"iso-2022-cn", 36},
    {"iso-2022-cn-ext", 36},
    {"iso-2022-jp", 33},
    {"iso-2022-kr", 36},
    {"iso-8859-1", 21},
    {"iso-8859-10", 10},
    {"iso-8859-11", 18},
    {"iso-8859-13", 11},
    {"iso-8859-14", 12},
    {"iso-8859-15", 13},
    {"iso-8859-16", 14},
    {"iso-8859-2", 2},
    {"iso-8859-3", 3},
    {"iso-8859-4", 4},
    {"iso-8859-5", 5},
    {"iso-8859-6", 6},
    {"iso-8859-6-e", 6},
    {"iso-8859-6-i", 6},
    {"iso-8859-7", 7},
    {"iso-8859-8", 8},
    {"iso-8859-8-e", 8},
    {"iso-8859-8-i", 9},
    {"iso-8859-9", 23},
    {"iso-ir-100", 21},
    {"iso-ir-101", 2},
    {"iso-ir-109", 3},
    {"iso-ir-110", 4},
    {"iso-ir-126", 7},
    {"iso-ir-127", 6},
    {"iso-ir-138", 8},
    {"iso-ir-144", 5},
    {"iso-ir-148", 23},
    {"iso-ir-149", 35},
    {"iso-ir-157", 10},
    {"iso-ir-58", 29},
    {"iso8859-1", 21},
    {"iso8859-10", 10},
    {"iso8859-11", 18},
    {"iso8859-13", 11},
    {"iso8859-14", 12},
    {"iso8859-15", 13},
    {"iso8859-2", 2},
    {"iso8859-3", 3},
    {"iso8859-4", 4},
    {"iso8859-5", 5},
    {"iso8859-6", 6},
    {"iso8859-7", 7},
    {"iso8859-8", 8},
    {"iso8859-9", 23},
    {"iso88591", 21},
    {"iso885910", 10},
    {"iso885911", 18},
    {"iso885913", 11},
    {"iso885914", 12},
    {"iso885915", 13},
    {"iso88592", 2},
    {"iso88593", 3},
    {"iso88594", 4},
    {"iso88595", 5},
    {"iso88596", 6},
    {"iso88597", 7},
    {"iso88598", 8},
    {"iso88599", 23},
    {"iso_8859-1", 21},
    {"iso_8859-15", 13},
    {"iso_8859-1:1987", 21},
    {"iso_8859-2", 2},
    {"iso_8859-2:1987", 2},
    {"iso_8859-3", 3},
    {"iso_8859-3:1988", 3},
    {"iso_8859-4", 4},
    {"iso_8859-4:1988", 4},
    {"iso_8859-5", 5},
    {"iso_8859-5:1988", 5},
    {"iso_8859-6", 6},
    {"iso_8859-6:1987", 6},
    {"iso_8859-7", 7},
    {"iso_8859-7:1987", 7},
    {"iso_8859-8", 8},
    {"iso_8859-8:1988", 8},
    {"iso_8859-9", 23},
    {"iso_8859-9:1989", 23},
    {"koi", 15},
    {"koi8", 15},
    {"koi8-r", 15},
    {"koi8-ru", 16},
    {"koi8-u", 16},
    {"koi8_r", 15},
    {"korean", 35},
    {"ks_c_5601-1987", 35},
    {"ks_c_5601-1989", 35},
    {"ksc5601", 35},
    {"ksc_5601", 35},
    {"l1", 21},
    {"l2", 2},
    {"l3", 3},
    {"l4", 4},
    {"l5", 23},
    {"l6", 10},
    {"l9", 13},
    {"latin1", 21},
    {"latin2", 2},
    {"latin3", 3},
    {"latin4", 4},
    {"latin5", 23},
    {"latin6", 10},
    {"logical", 9},
    {"mac", 17},
    {"macintosh", 17},
    {"ms932", 34},
    {"ms_kanji", 34},
    {"replacement", 36},
    {"shift-jis", 34},
    {"shift_jis", 34},
    {"sjis", 34},
    {"sun_eu_greek", 7},
    {"tis-620", 18},
    {"ucs-2", 38},
    {"unicode", 38},
    {"unicode-1-1", 38},
    {"unicode-1-1-utf-8", 0},
    {"unicode11utf8", 0},
    {"unicode20utf8", 0},
    {"unicodefeff", 38},
    {"unicodefffe", 37},
    {"us-ascii", 21},
    {"utf-16", 38},
    {"utf-16be", 37},
    {"utf-16le", 38},
    {"utf-8", 0},
    {"utf8", 0},
    {"visual", 8},
    {"windows-1250", 19},
    {"windows-1251", 20},
    {"windows-1252", 21},
    {"windows-1253", 22},
    {"windows-1254", 23},
    {"windows-1255", 24},
    {"windows-1256", 25},
    {"windows-1257", 26},
    {"windows-1258", 27},
    {"windows-31j", 34},
    {"windows-874", 18},
    {"windows-949", 35},
    {"x-cp1250", 19},
    {"x-cp1251", 20},
    {"x-cp1252", 21},
    {"x-cp1253", 22},
    {"x-cp1254", 23},
    {"x-cp1255", 24},
    {"x-cp1256", 25},
    {"x-cp1257", 26},
    {"x-cp1258", 27},
    {"x-euc-jp", 32},
    {"x-gbk", 29},
    {"x-mac-cyrillic", 28},
    {"x-mac-roman", 17},
    {"x-mac-ukrainian", 28},
    {"x-sjis", 34},
    {"x-unicode20utf8", 0},
    {"x-user-defined", 39},
    {"x-x-big5", 31},
};

// Bounds each piece given to a sink, which is the limit the header promises. The ICU decoder also
// uses it as its buffer length, counted there in UTF-16 units rather than bytes.
constexpr std::size_t kStep = 16'384;
constexpr std::size_t kWindow = 8'192;  // UTF-8 bytes converted to UTF-16 at a time

// Compares addresses, not names. It therefore works only for references into kEncodings, such as
// for_label and the accessors return; a copied Encoding matches no row.
bool is(const Encoding& encoding, std::size_t index) {
  return &encoding == &kEncodings[index];
}

// Vertical tab is not in the set, so a label with one at its edge keeps it and is not found.
bool ascii_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Appends UTF-16 code units as UTF-8, holding back a high surrogate at the end of a
// buffer until the next one shows whether its low half follows. A lone surrogate becomes
// U+FFFD and marks the input malformed.
class Utf16Appender {
 public:
  // Holds a reference to the string, which must outlive the appender. Other code may append to the
  // same string once finish has written any held surrogate.
  explicit Utf16Appender(std::string& out) : out_(out) {}
  void add(std::u16string_view units) {
    for (const char16_t unit : units) {
      // The held unit is cleared before it is judged, so it is used once, either as half of a pair
      // or as a lone surrogate.
      if (pending_ != 0) {
        const char16_t high = std::exchange(pending_, 0);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          // Each half carries ten bits above the 0x10000 base. For D83D DE00 that is 0x10000 +
          // (0x3D << 10) + 0x200 = U+1F600.
          utf8::append(out_, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
          continue;
        }
        // Only the held half is replaced here; the current unit goes on to the tests below and may
        // start a pair itself. D800 D800 DC00 thus gives U+FFFD followed by U+10000.
        lone();
      }
      if (unit >= 0xD800 && unit <= 0xDBFF)
        pending_ = unit;
      else if (unit >= 0xDC00 && unit <= 0xDFFF)
        lone();
      else
        utf8::append(out_, unit);
    }
  }
  // Ends the input; answers whether any of it was malformed.
  bool finish() {
    // A high surrogate at the very end has no successor to expose it in add, so without this call
    // it would vanish without a mark.
    if (std::exchange(pending_, 0) != 0) lone();
    return malformed_;
  }

 private:
  void lone() {
    malformed_ = true;
    utf8::append(out_, utf8::kReplacement);
  }
  std::string& out_;
  char16_t pending_ = 0;  // a high surrogate waiting for its low half, or 0
  bool malformed_ = false;
};

Decoded decode_utf16(std::string_view bytes, bool little) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Testing i + 1 rather than size - 1 keeps empty input from wrapping the unsigned size, and
  // leaves an odd last byte for the check below.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    // The bytes 3D D8 give 0xD83D when little is set and 0x3DD8 when it is not. Going through
    // unsigned char first keeps bytes from 0x80 up from being sign-extended.
    units.push_back(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
  }
  Decoded out;
  out.text.reserve(bytes.size());
  Utf16Appender appender(out.text);
  appender.add(units);
  out.malformed = appender.finish();
  // Half a code unit cannot be decoded, so it becomes one U+FFFD after the text of the whole
  // units.
  if (bytes.size() % 2 != 0) {
    out.malformed = true;
    utf8::append(out.text, utf8::kReplacement);
  }
  return out;
}

// The two single-byte encodings coded here: x-user-defined puts 0x80-0xFF at
// U+F780-U+F7FF; ISO-8859-16 takes its upper half from the table.
char32_t single_byte_decode(bool user_defined, unsigned char byte) {
  // Byte 0x80 becomes U+F780 and byte 0xFF becomes U+F7FF; values below 0x80 are unchanged.
  if (user_defined) return byte < 0x80 ? char32_t(byte) : char32_t(0xF780 + byte - 0x80);
  return byte < 0xA0 ? char32_t(byte) : char32_t(kIso885916High[byte - 0xA0]);
}

// The inverse of single_byte_decode, with no value for a character that has no byte. Feed relies
// on that to report the character instead of substituting something.
std::optional<char> single_byte_encode(bool user_defined, char32_t c) {
  if (c < (user_defined ? 0x80u : 0xA0u)) return static_cast<char>(c);
  if (user_defined) {
    if (c >= 0xF780 && c <= 0xF7FF) return static_cast<char>(c - 0xF780 + 0x80);
    return std::nullopt;
  }
  // A linear search over 96 entries, where the position gives the byte: U+20AC stands at index 4
  // and so encodes as 0xA4.
  for (std::size_t i = 0; i < kIso885916High.size(); ++i)
    if (kIso885916High[i] == c) return static_cast<char>(0xA0 + i);
  return std::nullopt;
}

// Both encodings map all 256 byte values, so malformed keeps its default of false.
Decoded decode_single_byte(bool user_defined, std::string_view bytes) {
  Decoded out;
  out.text.reserve(bytes.size());
  for (const char byte : bytes)
    utf8::append(out.text, single_byte_decode(user_defined, static_cast<unsigned char>(byte)));
  return out;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Answers null when ICU reports an error, and callers must test for it. U_FAILURE does not count
// ICU's warnings, such as one for an ambiguous alias, so a converter opened with a warning is
// kept.
Converter open_converter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

// Substitutes U+FFFD for malformed or unmapped input (never ICU's U+001A) and notes it.
void substitute_and_note(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                         UConverterCallbackReason reason, UErrorCode* status) {
  // Higher reasons are reset, close and clone notices, not bad input. Returning early keeps them
  // from writing output or touching the context, which matters because the converter is also
  // closed after decode_icu has finished its result.
  if (reason > UCNV_IRREGULAR) return;
  *static_cast<bool*>(const_cast<void*>(context)) = true;
  // Clearing the status below tells ICU that the error has been dealt with; left set, it would
  // stop the conversion at the first bad sequence.
  static const UChar replacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

Decoded decode_icu(const Encoding& encoding, std::string_view bytes) {
  Decoded out;
  const Converter converter = open_converter(encoding.converter);
  if (!converter) {
    // The table names only converters that ICU ships; reaching here means broken ICU data.
    out.text = utf8::lossy(bytes);
    // The fallback reads the bytes as UTF-8, so the flag describes their validity as UTF-8 and not
    // in the encoding that was asked for.
    out.malformed = !utf8::valid(bytes);
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The callback gets the address of the result's flag as its context, so out is declared before
  // the converter and outlives it.
  ucnv_setToUCallBack(converter.get(), substitute_and_note, &out.malformed, nullptr, nullptr,
                      &status);
  out.text.reserve(bytes.size());
  Utf16Appender appender(out.text);
  std::vector<UChar> buffer(kStep);
  const char* source = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  // Each pass fills the buffer, and source remembers how far ICU has read. An overflow status only
  // means that more output is waiting, so the loop goes round until another status comes back.
  for (;;) {
    UChar* target = buffer.data();
    // ICU functions do nothing when handed a failing status, so the overflow from the last pass
    // must be cleared before the next call.
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, buffer.data() + buffer.size(), &source, end, nullptr,
                   true, &status);
    // One appender serves all passes, so a surrogate pair split between the end of one buffer and
    // the start of the next is still joined.
    appender.add(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()),
                                     static_cast<std::size_t>(target - buffer.data())));
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
  }
  // Sets the flag only when finish reports trouble. Assigning its answer directly would erase what
  // the callback had already noted.
  if (appender.finish()) out.malformed = true;
  return out;
}

// The length of the longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary (at least one whole character when `limit` is smaller than it).
std::size_t window_end(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[end] is the first byte left out, so the cut is good once that byte is not a continuation
  // byte. With limit 8,192 and a three-byte character starting at 8,191, the end moves back to
  // 8,191.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // The first character alone is longer than the limit. Taking it whole guarantees progress, since
  // a zero length would keep a calling loop in place.
  if (end == 0) {
    end = 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return end;
}

// Collects bytes and hands them on in steps of at most kStep.
class Stepper {
 public:
  explicit Stepper(const Sink& sink) : sink_(sink) {}
  // Delivers the remainder on every way out of the scope, so when feed returns early at a refused
  // character, the bytes before it still reach the sink.
  ~Stepper() { flush(); }
  void put(char byte) {
    buffer_.push_back(byte);
    // Equality is enough because bytes arrive one at a time and the buffer is emptied as soon as
    // it is full.
    if (buffer_.size() == kStep) flush();
  }
  void flush() {
    if (!buffer_.empty()) sink_(buffer_);
    buffer_.clear();
  }

 private:
  const Sink& sink_;
  std::string buffer_;
};

}  // namespace

const Encoding* for_label(std::string_view label) {
  while (!label.empty() && ascii_space(label.front())) label.remove_prefix(1);
  while (!label.empty() && ascii_space(label.back())) label.remove_suffix(1);
  std::string lowered(label);
  // Only A to Z are changed, whatever the locale, which matches the lower-case labels in the
  // table. " UTF8\n" is trimmed and lowered to "utf8", which leads to row 0.
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto* begin = std::begin(kLabels);
  const auto* end = std::end(kLabels);
  // Relies on kLabels being in byte order, where '-' sorts before digits and '_' after them. A
  // label added out of place may not be found, or may hide others.
  const auto* found = std::lower_bound(
      begin, end, lowered, [](const Label& a, const std::string& b) { return a.label < b; });
  if (found == end || found->label != lowered) return nullptr;
  // Points into the static table, so the caller never frees it and the address comparison in is()
  // works on it.
  return &kEncodings[found->encoding];
}

// This function shares its name with the utf8 namespace. Lookup before :: ignores functions, so
// utf8::lossy still finds the namespace while utf8() calls this.
const Encoding& utf8() {
  return kEncodings[kUtf8];
}
const Encoding& utf16le() {
  return kEncodings[kUtf16le];
}
const Encoding& utf16be() {
  return kEncodings[kUtf16be];
}
const Encoding& replacement() {
  return kEncodings[kReplacementIndex];
}

Decoded decode(const Encoding& encoding, std::string_view bytes) {
  if (is(encoding, kUtf8)) return {utf8::lossy(bytes), !utf8::valid(bytes)};
  if (is(encoding, kUtf16le)) return decode_utf16(bytes, true);
  if (is(encoding, kUtf16be)) return decode_utf16(bytes, false);
  if (is(encoding, kUserDefined) || is(encoding, kIso885916))
    return decode_single_byte(is(encoding, kUserDefined), bytes);
  if (is(encoding, kReplacementIndex)) {
    // Empty input has nothing to replace and is not malformed; anything longer gives a single
    // U+FFFD, however many bytes there are.
    if (bytes.empty()) return {};
    Decoded out{"", true};
    utf8::append(out.text, utf8::kReplacement);
    return out;
  }
  // Every row with a null converter has been answered above, so the name passed to ICU is set. A
  // new row without a converter needs its own branch before this line.
  return decode_icu(encoding, bytes);
}

// A null converter here means that feed must use one of the branches coded by hand. The
// constructor keeps this true by switching to UTF-8 if ICU cannot open the converter.
struct Encoder::State {
  const Encoding* encoding;
  Converter converter;  // for the ICU encodings
};

Encoder::Encoder(const Encoding& encoding) : state_(std::make_unique<State>()) {
  state_->encoding = is(encoding, kReplacementIndex) ? &utf8() : &encoding;
  if (state_->encoding->converter) {
    state_->converter = open_converter(state_->encoding->converter);
    if (state_->converter) {
      UErrorCode status = U_ZERO_ERROR;
      // ICU's default would write a substitute for a character it cannot encode. Stopping instead
      // makes the conversion fail there, which is how feed learns which character to report.
      ucnv_setFromUCallBack(state_->converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr,
                            nullptr, &status);
    } else {
      state_->encoding = &utf8();
    }
  }
}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete State.
// A moved-from encoder has no state, so it may only be assigned to or destroyed, not fed.
Encoder::~Encoder() = default;
Encoder::Encoder(Encoder&&) noexcept = default;
Encoder& Encoder::operator=(Encoder&&) noexcept = default;

// Has three paths: UTF-8 is passed through, encodings without a converter are built byte by byte,
// and the rest go through ICU in windows. Only the ICU path carries state between calls, so last
// matters only there. Output that precedes a refused character has already been sent when the
// answer comes back.
std::optional<char32_t> Encoder::feed(std::string_view text, bool last, const Sink& sink) {
  const Encoding& encoding = *state_->encoding;
  if (is(encoding, kUtf8)) {
    // The cuts ignore character boundaries, so a sink may receive one character split over two
    // calls. Empty text makes no call.
    for (std::size_t at = 0; at < text.size(); at += kStep) sink(text.substr(at, kStep));
    return std::nullopt;
  }
  if (!state_->converter) {
    Stepper out(sink);
    const bool little = is(encoding, kUtf16le), user_defined = is(encoding, kUserDefined);
    const bool single = user_defined || is(encoding, kIso885916);
    // The loop has no step of its own: utf8::next moves at past the character it reads.
    for (std::size_t at = 0; at < text.size();) {
      const char32_t c = utf8::next(text, at);
      if (single) {
        const auto byte = single_byte_encode(user_defined, c);
        if (!byte) return c;
        out.put(*byte);
        continue;
      }
      // Writes one code unit in the chosen byte order: 0x20AC goes out as AC 20 in little-endian
      // and as 20 AC in big-endian.
      const auto unit = [&](char16_t u) {
        out.put(static_cast<char>(little ? u & 0xFF : u >> 8));
        out.put(static_cast<char>(little ? u >> 8 : u & 0xFF));
      };
      if (c < 0x10000) {
        unit(static_cast<char16_t>(c));
      } else {
        // For U+1F600 the remainder is 0xF600; its upper bits 0x3D give D83D and its lower ten
        // bits 0x200 give DE00.
        unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      }
    }
    return std::nullopt;
  }

  UConverter* converter = state_->converter.get();
  std::string buffer(kStep, '\0');
  // There is no condition at the top, so empty text still makes one pass. A final feed("", true,
  // sink) thereby flushes the converter and lets it write its closing bytes.
  for (std::size_t at = 0;;) {
    // Windows end between characters, so the UTF-16 made from one never stops in the middle of a
    // surrogate pair.
    const std::size_t length = window_end(text.substr(at), kWindow);
    const std::u16string units = utf8::to_utf16(text.substr(at, length));
    at += length;
    // Only the last window of the last feed flushes. Doing so earlier would end the run, and with
    // it the shift state, in the middle of the text.
    const bool flush = last && at >= text.size();
    const UChar* source = reinterpret_cast<const UChar*>(units.data());
    const UChar* const end = source + units.size();
    for (;;) {
      char* target = buffer.data();
      UErrorCode status = U_ZERO_ERROR;
      ucnv_fromUnicode(converter, &target, buffer.data() + buffer.size(), &source, end, nullptr,
                       flush, &status);
      // Sent before the status is examined, so the bytes produced ahead of an overflow or a
      // refused character are not lost.
      if (target != buffer.data()) sink(std::string_view(buffer.data(), target - buffer.data()));
      // The sink has taken the full buffer, and source already points past what was consumed, so
      // the next pass continues from there.
      if (status == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(status)) {
        UChar bad[4];
        // Goes in as the capacity of bad and comes back as the number of units ICU refused, two
        // for a character above U+FFFF.
        int8_t count = 4;
        UErrorCode ignored = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter, bad, &count, &ignored);
        // Comes after the refused units have been read, since a reset discards them. It also drops
        // the shift state, so the next feed starts a new run.
        ucnv_reset(converter);
        std::string character = utf8::from_utf16(std::u16string_view(
            reinterpret_cast<const char16_t*>(bad), static_cast<std::size_t>(count)));
        std::size_t offset = 0;
        // The refused units were turned back into UTF-8 so that a surrogate pair is reported as
        // one code point. U+FFFD stands in if ICU gave no units.
        return character.empty() ? utf8::kReplacement : utf8::next(character, offset);
      }
      break;
    }
    if (at >= text.size()) break;
  }
  // Without last the converter is left as it is, so the next feed carries on in the same shift
  // state.
  if (last) ucnv_reset(converter);
  return std::nullopt;
}

}  // namespace kimbet::support::encoding
