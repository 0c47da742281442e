/*
 * Checks the SHA-256, UUID, Base64 and UTF-8 helpers against fixed values and round trips, with
 * weight on input that must be refused or replaced.
 */
#include <gtest/gtest.h>

#include "support/base64.h"
#include "support/sha256.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace kimbet::support {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Feeding "a" and then "bc" must give the digest of "abc", wherever the input is cut.
  Sha256 pieces;
  pieces.update("a");
  pieces.update("bc");
  EXPECT_EQ(pieces.finish_hex(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Uuid, Version4Form) {
  const std::string id = uuid_v4();
  EXPECT_TRUE(is_uuid(id));
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
  EXPECT_NE(id, uuid_v4());
  EXPECT_FALSE(is_uuid("not-a-uuid"));
}

TEST(Base64, RoundTripAndStrictness) {
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    EXPECT_EQ(base64_decode(base64_encode(s)), s);
  }
  EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
  // Padding is required and may only end the text. "Zh==" fails because h leaves a set bit among
  // the four that are dropped.
  for (const char* bad : {"Zg", "Zh==", "Zm9v\n", "Zg=a", "Z===", "Zg==Zg==", "Zm9*"}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
}

TEST(Utf8, LossyAndOffsets) {
  EXPECT_EQ(utf8::lossy("a\xff"
                        "b\xe2\x82"),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  // An encoded surrogate gives one replacement per byte, unlike the cut-off sequence above, which
  // gives one in all.
  EXPECT_EQ(utf8::lossy("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_FALSE(utf8::valid("\xc0\x80"));
  const std::string text =
      "a\xf0\x9f\x98\x80"
      "b";  // a😀b
  // The emoji takes four bytes but two UTF-16 units. Unit 3 is therefore byte 5, unit 2 falls
  // inside the pair, and unit 5 lies past the end.
  EXPECT_EQ(utf8::utf16_length(text), 4u);
  EXPECT_EQ(utf8::byte_offset(text, 3), 5u);
  EXPECT_FALSE(utf8::byte_offset(text, 2));
  EXPECT_FALSE(utf8::byte_offset(text, 5));
  EXPECT_EQ(utf8::utf16_offset(text, 5), 3u);
  EXPECT_EQ(utf8::from_utf16(utf8::to_utf16(text)), text);
  EXPECT_EQ(utf8::from_utf16(u"\xd800x"), "\xef\xbf\xbdx");
}

}  // namespace
}  // namespace kimbet::support
