/*
 * Takes text through an encoding and back: for_label turns a label into an Encoding or null, an
 * Encoder feeds UTF-8 text as encoded bytes to a callback, and decode turns bytes into text plus a
 * malformed flag. The two directions treat failure differently. feed hands back the first
 * character the encoding cannot hold and puts nothing in its place, while decode writes U+FFFD and
 * carries on. An Encoder keeps state between calls until one is marked as the last of its run.
 */
#include "support/encoding.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

namespace kimbet::support::encoding {
namespace {

// The spelling and case must be exactly what for_label reports as the name, since the test
// compares the two as plain strings.
const std::vector<std::string> kNames = {
    "UTF-8",        "IBM866",       "ISO-8859-2",   "ISO-8859-3",     "ISO-8859-4",
    "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",     "ISO-8859-8-I",
    "ISO-8859-10",  "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",    "ISO-8859-16",
    "KOI8-R",       "KOI8-U",       "macintosh",    "windows-874",    "windows-1250",
    "windows-1251", "windows-1252", "windows-1253", "windows-1254",   "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "GBK",
    "gb18030",      "Big5",         "EUC-JP",       "ISO-2022-JP",    "Shift_JIS",
    "EUC-KR",       "replacement",  "UTF-16BE",     "UTF-16LE",       "x-user-defined"};

// Feeds the whole text as one finished run, so any closing sequence is in the result. `refused` is
// overwritten on success too, so a value from an earlier call cannot linger.
std::string encode_all(const Encoding& encoding, std::string_view text,
                       std::optional<char32_t>* refused = nullptr) {
  Encoder encoder(encoding);
  std::string out;
  const auto bad = encoder.feed(text, true, [&](std::string_view bytes) { out += bytes; });
  if (refused) *refused = bad;
  return out;
}

TEST(Encoding, EveryNameIsItsOwnLabelAndItsConverterOpens) {
  for (const auto& name : kNames) {
    const Encoding* found = for_label(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->name, name);
    // A null converter must not reach ucnv_open, which would open ICU's default converter and
    // prove nothing about this entry.
    if (found->converter) {
      UErrorCode status = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(found->converter, &status);
      EXPECT_TRUE(U_SUCCESS(status)) << name << " " << found->converter;
      ucnv_close(converter);
    }
  }
}

TEST(Encoding, LabelsFollowTheStandard) {
  // Space around a label and its letter case do not count: " \tUTF8\n" is looked up as utf8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" \tUTF8\n", "UTF-8"},         {"latin1", "windows-1252"},
      {"ascii", "windows-1252"},      {"iso-8859-9", "windows-1254"},
      {"sjis", "Shift_JIS"},          {"gb2312", "GBK"},
      {"utf-16", "UTF-16LE"},         {"unicodefffe", "UTF-16BE"},
      {"iso-2022-kr", "replacement"}, {"866", "IBM866"},
      {"x-x-big5", "Big5"},           {"tis-620", "windows-874"}};
  for (const auto& [label, name] : cases) {
    const Encoding* found = for_label(label);
    ASSERT_NE(found, nullptr) << label;
    EXPECT_EQ(found->name, name) << label;
  }
  // Space inside a label does count, so "gb 18030" is unknown although "gb18030" is a name.
  for (const std::string label : {"", "utf-7", "utf 8", "ebcdic", "gb 18030"})
    EXPECT_EQ(for_label(label), nullptr) << label;
}

TEST(Encoding, Utf16EncodesUnitsInByteOrderAndDecodesBack) {
  // U+1F600 lies above U+FFFF and takes two units: 0x1F600 - 0x10000 = 0xF600, whose upper ten
  // bits give D83D and lower ten DE00. With a and é that makes four units, eight bytes.
  const std::string text = "a\u00e9\U0001F600";
  const std::string le = encode_all(utf16le(), text);
  // The length is passed because the bytes contain NULs, where a string built from the bare
  // literal would end.
  EXPECT_EQ(le, std::string("a\0\xe9\0\x3d\xd8\x00\xde", 8));
  const std::string be = encode_all(utf16be(), text);
  EXPECT_EQ(be, std::string("\0a\0\xe9\xd8\x3d\xde\x00", 8));
  EXPECT_EQ(decode(utf16le(), le).text, text);
  EXPECT_FALSE(decode(utf16be(), be).malformed);
  // A lone surrogate and an odd final byte are malformed; a mark stays in the text.
  const Decoded lone = decode(utf16le(), std::string("\x00\xd8"
                                                     "a\0"
                                                     "b",
                                                     5));
  // The five bytes are the unit D800 with no low half after it, the unit for a, and half a unit.
  // Each broken piece becomes one U+FFFD.
  EXPECT_TRUE(lone.malformed);
  EXPECT_EQ(lone.text, "\ufffda\ufffd");
  EXPECT_EQ(decode(utf16le(), std::string("\xff\xfe"
                                          "a\0",
                                          4))
                .text,
            "\ufeffa");
}

TEST(Encoding, LegacyRoundTripsAndRefusesWhatItCannotHold) {
  // In x-user-defined the bytes 80 to FF stand for U+F780 to U+F7FF, so U+F7FF is written as FF,
  // while ASCII stays as it is.
  const struct {
    std::string name, text, bytes;
  } cases[] = {
      {"Shift_JIS", "日本語", "\x93\xfa\x96\x7b\x8c\xea"},
      {"windows-1252", "caf\u00e9 \u20ac", "caf\xe9 \x80"},
      {"gb18030", "中文", "\xd6\xd0\xce\xc4"},
      {"EUC-KR", "한국", "\xc7\xd1\xb1\xb9"},
      {"KOI8-R", "мир", "\xcd\xc9\xd2"},
      {"x-user-defined", "a\uf780\uf7ff", "a\x80\xff"},
      {"ISO-8859-16", "\u0218\u021b\u20ac\u00e9", "\xaa\xfe\xa4\xe9"},
  };
  for (const auto& c : cases) {
    // The pointer is used without a check, so each name in the table must be a label that
    // for_label knows.
    const Encoding& encoding = *for_label(c.name);
    std::optional<char32_t> refused;
    EXPECT_EQ(encode_all(encoding, c.text, &refused), c.bytes) << c.name;
    EXPECT_FALSE(refused) << c.name;
    const Decoded back = decode(encoding, c.bytes);
    EXPECT_EQ(back.text, c.text) << c.name;
    EXPECT_FALSE(back.malformed) << c.name;
  }
  std::optional<char32_t> refused;
  // The refused character comes back as a whole code point, not as a UTF-8 byte or a surrogate,
  // even with encodable text on both sides.
  encode_all(*for_label("Shift_JIS"), "ok \U0001F600 no", &refused);
  EXPECT_EQ(refused, U'\U0001F600');
  encode_all(*for_label("windows-1251"), "\u00e9", &refused);
  EXPECT_EQ(refused, U'\u00e9');
}

TEST(Encoding, StatefulEncodingReturnsToItsInitialStateAtTheEndOfARun) {
  const Encoding& jis = *for_label("iso-2022-jp");
  Encoder encoder(jis);
  std::string out;
  const Sink sink = [&](std::string_view bytes) { out += bytes; };
  // ESC $ B switches to the two-byte set. As this call does not end the run, the encoder stays
  // there and 本 follows without a second escape. The last call adds ESC ( B, the way back to
  // ASCII.
  EXPECT_FALSE(encoder.feed("日", false, sink));
  EXPECT_FALSE(encoder.feed("本", true, sink));
  EXPECT_EQ(out, "\x1b$BF|K\\\x1b(B");
  out.clear();
  EXPECT_FALSE(encoder.feed("a", true, sink));  // the next run starts in ASCII again
  EXPECT_EQ(out, "a");
}

TEST(Encoding, DecodingMarksMalformedInputWithReplacementCharacters) {
  // In Shift_JIS 0x81 opens a two-byte character, so at the end of the input its second byte is
  // missing.
  const Decoded sjis = decode(*for_label("Shift_JIS"), "a\x81");
  EXPECT_TRUE(sjis.malformed);
  EXPECT_EQ(sjis.text, "a\ufffd");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \x80
  // escape.
  const Decoded utf8_bad = decode(utf8(),
                                  "a\x80"
                                  "b");
  EXPECT_TRUE(utf8_bad.malformed);
  EXPECT_EQ(utf8_bad.text, "a\ufffdb");
  // However long the input is, this decoder gives a single U+FFFD, and none for empty input.
  EXPECT_EQ(decode(replacement(), "abc").text, "\ufffd");
  EXPECT_EQ(decode(replacement(), "").text, "");
  // "replacement" has no encoder: its text goes out as UTF-8.
  EXPECT_EQ(encode_all(replacement(), "\u00e9"), "\u00e9");
}

TEST(Encoding, LongTextsComeOutInBoundedSteps) {
  std::string text;
  // 40,000 characters of two bytes each in Shift_JIS make the 80,000 bytes expected below. At no
  // more than 16,384 a step, the callback must run at least five times.
  for (int i = 0; i < 20'000; ++i) text += "日本";
  Encoder encoder(*for_label("Shift_JIS"));
  std::size_t total = 0, largest = 0;
  EXPECT_FALSE(encoder.feed(text, true, [&](std::string_view bytes) {
    total += bytes.size();
    largest = std::max(largest, bytes.size());
  }));
  EXPECT_EQ(total, 80'000u);
  EXPECT_LE(largest, 16'384u);
}

}  // namespace
}  // namespace kimbet::support::encoding
