/*
 * Writes known bytes to scratch files and checks what reading them gives. There are three ways in:
 * read loads a document with its encoding, byte-order mark, line end and digest, read_text loads a
 * dropped file as plain text, and image turns a picture into a data URL. They refuse unsuitable
 * files with different messages, so the same pipe or device is tried on more than one of them.
 * Line ends are changed in the text only; a digest, where there is one, covers the bytes as they
 * are on disk.
 */
#include "filesystem/read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "filesystem/scratch.h"
#include "support/encoding.h"
#include "support/sha256.h"

namespace kimbet::filesystem {
namespace {

using testing::put;

// The refusal carries only the last component of the path, such as "zero" for /dev/zero.
messages::Message not_text(std::string name) {
  return messages::Message("backend.notText").value("name", name);
}

// Makes the legacy bytes for a test. The encoder hands them over in pieces, which are joined here,
// and the label must be a known one because the lookup is dereferenced unchecked.
std::string encoded(std::string_view label, std::string_view text) {
  std::string bytes;
  support::encoding::Encoder encoder(*support::encoding::for_label(label));
  EXPECT_EQ(encoder.feed(text, true, [&](std::string_view piece) { bytes.append(piece); }),
            std::nullopt);
  return bytes;
}

class Reading : public ::testing::Test {
 protected:
  // Writes the bytes to a file and reads it.
  Result<Loaded> load(const std::string& bytes, const std::string& name = "doc.md") {
    put(scratch_ / name, bytes);
    return read(scratch_ / name);
  }

  testing::Scratch scratch_;
};

TEST_F(Reading, NormalisesCrLfAndDigestsTheRawBytes) {
  const std::string bytes = "a\r\nb\nc";
  const Result<Loaded> loaded = load(bytes);
  ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
  EXPECT_EQ(loaded->text.to_string(), "a\nb\nc");
  // One CR LF beside one LF is enough for the file to count as CRLF.
  EXPECT_EQ(loaded->eol, "CRLF");
  EXPECT_EQ(loaded->encoding, "UTF-8");
  EXPECT_FALSE(loaded->bom);
  EXPECT_EQ(loaded->digest, support::sha256_hex(bytes));
}

TEST_F(Reading, SmallFormsOfText) {
  struct Case {
    std::string bytes;
    std::string text;
    std::string encoding;
    bool bom;
    std::string eol;
  };
  // Strings with NUL bytes need their length given, or they would end at the first NUL. The mark
  // sets the flag and is left out of the text, and UTF-16 is also recognised without a mark. A
  // lone CR stays in the text and does not count as a line end, so those files report LF.
  const Case cases[] = {
      {"", "", "UTF-8", false, "LF"},
      {"\xEF\xBB\xBF", "", "UTF-8", true, "LF"},
      {"\xEF\xBB\xBFhi\r\n", "hi\n", "UTF-8", true, "CRLF"},
      {"\xFF\xFE", "", "UTF-16LE", true, "LF"},
      {std::string("\xFE\xFF\0h\0i", 6), "hi", "UTF-16BE", true, "LF"},
      {std::string("h\0e\0l\0l\0o\0\r\0\n\0", 14), "hello\n", "UTF-16LE", false, "CRLF"},
      {"a\rb", "a\rb", "UTF-8", false, "LF"},
      {"a\r", "a\r", "UTF-8", false, "LF"},
      {"mixed\r\nand\n", "mixed\nand\n", "UTF-8", false, "CRLF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const Result<Loaded> loaded = load(c.bytes);
    ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
    EXPECT_EQ(loaded->text.to_string(), c.text);
    EXPECT_EQ(loaded->encoding, c.encoding);
    EXPECT_EQ(loaded->bom, c.bom);
    EXPECT_EQ(loaded->eol, c.eol);
    EXPECT_EQ(loaded->digest, support::sha256_hex(c.bytes));
  }
}

TEST_F(Reading, TestsOnlyTheFirst8KiBForBinaryBytes) {
  std::string early(10000, 'x');
  early[100] = '\0';
  EXPECT_EQ(load(early).error(), not_text("doc.md"));

  std::string late(10000, 'x');
  // Byte 9000 lies after the 8192 tested bytes, so this NUL does not make the file binary and
  // stays in the text, which keeps its 10000 bytes.
  late[9000] = '\0';
  const Result<Loaded> loaded = load(late);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->text.bytes(), 10000u);

  // Control bytes: at most one in twenty of the tested bytes.
  std::string five(100, 'x'), six(100, 'x');
  for (int i = 0; i < 5; ++i) five[i * 10] = six[i * 10] = '\x01';
  // DEL counts as a control byte too. It is the sixth in 100 bytes, where one in twenty allows
  // five.
  six[95] = '\x7F';
  EXPECT_TRUE(load(five).ok());
  EXPECT_EQ(load(six).error(), not_text("doc.md"));
}

TEST_F(Reading, DecodesLegacyEncodings) {
  struct Case {
    std::string_view label;
    std::string text;
    std::string encoding;
  };
  // The encoding has to be guessed from the bytes, so the samples are whole sentences that give
  // the detector something to work on. GBK text is reported as gb18030, which extends GBK and
  // decodes it to the same characters.
  const Case cases[] = {
      {"shift_jis",
       "日本語のテキストファイルです。これはシフトJISで保存されています。"
       "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
       "Shift_JIS"},
      {"windows-1252",
       "Voilà une crème brûlée délicieuse, préparée à la française. Où est l'élève ? "
       "Ça coûte très cher, n'est-ce pas ? Déjà vu, naïveté, façade, garçon, cœur.",
       "windows-1252"},
      {"gbk",
       "这是一个用简体中文写的文本文件，我们希望检测器能够正确识别它的编码。"
       "中华人民共和国的首都是北京，这里有很多名胜古迹。",
       "gb18030"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string bytes = encoded(c.label, c.text + "\r\n");
    const Result<Loaded> loaded = load(bytes);
    ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
    EXPECT_EQ(loaded->encoding, c.encoding);
    EXPECT_EQ(loaded->text.to_string(), c.text + "\n");
    EXPECT_EQ(loaded->eol, "CRLF");
    EXPECT_EQ(loaded->digest, support::sha256_hex(bytes));
  }
}

TEST_F(Reading, StrayBytesInMarkedUtf8) {
  // 200 characters with one stray continuation byte: one U+FFFD; three are too many.
  std::string one = "\xEF\xBB\xBF" + std::string(199, 'a');
  // The mark takes bytes 0 to 2 and is not part of the text, so byte 50 becomes character 47.
  one[50] = '\x80';
  const Result<Loaded> loaded = load(one);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->text.chars(), 199u);
  EXPECT_EQ(loaded->text.char_at(47), U'\uFFFD');
  EXPECT_TRUE(loaded->bom);

  std::string three = one;
  three[60] = three[70] = '\x80';
  EXPECT_EQ(load(three).error(), not_text("doc.md"));
}

TEST_F(Reading, StreamsAcrossReadBoundaries) {
  // A CR LF pair and multi-byte characters split across the sample and the 1 MiB reads,
  // then invalid UTF-8 far beyond the sample, which sends the file to the decoder.
  std::string bytes(8191, 'a');
  bytes += "é";  // split by the end of the sample
  // The sample takes the first 8192 bytes and the next read 1048576 more, up to byte 1056767. The
  // text is filled to exactly that length, so the CR is the last byte of that read and the LF the
  // first of the next.
  bytes.resize((1 << 20) - 1 + 8192, 'b');
  bytes += "\r\n😀";
  const Result<Loaded> utf8 = load(bytes);
  ASSERT_TRUE(utf8.ok());
  EXPECT_EQ(utf8->encoding, "UTF-8");
  EXPECT_EQ(utf8->eol, "CRLF");
  // Only the CR is dropped, hence one byte less than the file.
  EXPECT_EQ(utf8->text.bytes(), bytes.size() - 1);
  EXPECT_EQ(utf8->text.char_at(8191), U'é');
  EXPECT_EQ(utf8->text.char_at(utf8->text.chars() - 1), U'😀');
  EXPECT_EQ(utf8->digest, support::sha256_hex(bytes));

  std::string legacy = bytes;
  // E9 opens a three-byte character in UTF-8, and nothing follows it, so the file proves not to be
  // UTF-8 only at its very end. The digest must still cover the whole file, including what was
  // read before the change of decoder.
  legacy += "caf\xE9";
  const Result<Loaded> decoded = load(legacy);
  ASSERT_TRUE(decoded.ok());
  EXPECT_NE(decoded->encoding, "UTF-8");
  EXPECT_EQ(decoded->digest, support::sha256_hex(legacy));
}

TEST_F(Reading, DigestsUpTo32MiB) {
  // 33554432 is 32 times 1024 times 1024. The limit itself still gets a digest; one byte more
  // loads just as well but has none.
  const std::string limit(33'554'432, 'x');
  const Result<Loaded> at_limit = load(limit);
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(at_limit->digest, support::sha256_hex(limit));
  const Result<Loaded> over = load(limit + "x");
  ASSERT_TRUE(over.ok());
  EXPECT_EQ(over->digest, std::nullopt);
  EXPECT_EQ(over->text.bytes(), 33'554'433u);
}

// Above the digest limit the file is read in ranges on several threads: the text is the
// same as read in one stream.
TEST_F(Reading, ReadsLargeFilesInRanges) {
  std::string block_bytes, block_text;
  for (int line = 0; line < 100; ++line) {
    const std::string words = "中文 word 😀 " + std::to_string(line);
    block_bytes += words + (line % 7 == 0 ? "\n" : "\r\n");
    block_text += words + "\n";
  }
  std::string bytes, text;
  // The loop ends only once the size is above the digest limit, which is what sends the file to
  // the ranged reading.
  while (bytes.size() <= 33'554'432) {
    bytes += block_bytes;
    text += block_text;
  }
  const Result<Loaded> loaded = load(bytes);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->encoding, "UTF-8");
  EXPECT_EQ(loaded->eol, "CRLF");
  EXPECT_EQ(loaded->digest, std::nullopt);
  EXPECT_EQ(loaded->text.bytes(), text.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of more than 32 MiB.
  EXPECT_TRUE(loaded->text.to_string() == text);
}

TEST_F(Reading, RefusesWhatIsNotARegularFile) {
  const auto fifo = scratch_ / "pipe.md";
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
  // /dev/zero has no end, so it must be refused by its type and not read through.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read(fifo).error(), not_text("pipe.md"));
  EXPECT_EQ(read("/dev/zero").error(), not_text("zero"));
  EXPECT_EQ(read(scratch_.root()).error().kind(), error::Kind::Localized);
  EXPECT_EQ(read(scratch_ / "missing.md").error().kind(), error::Kind::Io);

  const auto path_refusal = messages::Message("backend.invalid").label("subject", "backend.path");
  EXPECT_EQ(read_text(fifo).error(), path_refusal);
  EXPECT_EQ(read_text(scratch_.root()).error(), path_refusal);
  EXPECT_EQ(image(std::nullopt, fifo.string()).error(), messages::Message("backend.imageFormats"));
  EXPECT_EQ(image(std::nullopt, "/dev/zero").error(), messages::Message("backend.imageFormats"));
}

TEST_F(Reading, ReadsDroppedFiles) {
  // Here a lone CR becomes a line feed as well, unlike in read, which keeps it.
  put(scratch_ / "drop.txt", "a\r\nb\rc");
  EXPECT_EQ(read_text(scratch_ / "drop.txt").value(), "a\nb\nc");
  // The limit is inclusive: exactly kDroppedLimit bytes pass and one more is refused.
  put(scratch_ / "limit.txt", std::string(kDroppedLimit, 'x'));
  EXPECT_TRUE(read_text(scratch_ / "limit.txt").ok());
  put(scratch_ / "over.txt", std::string(kDroppedLimit + 1, 'x'));
  EXPECT_EQ(read_text(scratch_ / "over.txt").error(), messages::Message("ui.dropTooLarge"));
  put(scratch_ / "binary.bin", std::string("\x01\x02\0\x03", 4));
  EXPECT_EQ(read_text(scratch_ / "binary.bin").error(), messages::Message("ui.dropBinary"));
  EXPECT_EQ(read_text(scratch_ / "missing.txt").error().kind(), error::Kind::Io);
}

TEST_F(Reading, ReadsPicturesAsDataUrls) {
  const std::string png = "\x89PNG\r\n\x1A\n" + std::string(8, '\0');
  // The file is named .gif but holds the PNG signature, and the URL says image/png: the type comes
  // from the bytes, not from the extension.
  put(scratch_ / "shot.gif", png);
  EXPECT_EQ(image(std::nullopt, (scratch_ / "shot.gif").string()).value(),
            "data:image/png;base64,iVBORw0KGgoAAAAAAAAAAA==");

  std::filesystem::create_directory(scratch_ / "notes");
  put(scratch_ / "notes" / "a.jpg", "\xFF\xD8\xFF\xE0");
  put(scratch_ / "b.gif", "GIF89a");
  put(scratch_ / "c.webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16));
  // The document itself is never written. Only its folder matters, as the base for relative
  // picture paths, and ".." may lead out of that folder.
  const auto document = scratch_ / "notes" / "doc.md";
  EXPECT_EQ(image(document, "a.jpg").value(), "data:image/jpeg;base64,/9j/4A==");
  EXPECT_EQ(image(document, "../b.gif").value(), "data:image/gif;base64,R0lGODlh");
  EXPECT_TRUE(image(document, "./../c.webp").value().starts_with("data:image/webp;base64,"));

  // A relative picture needs a document with an absolute path. Without a document, or with the
  // bare "doc.md", there is no folder to start from.
  EXPECT_EQ(image(std::nullopt, "a.jpg").error(), messages::Message("backend.relativeImages"));
  EXPECT_EQ(image(std::filesystem::path("doc.md"), "a.jpg").error(),
            messages::Message("backend.relativeImages"));
  put(scratch_ / "text.png", "not a picture");
  EXPECT_EQ(image(document, "../text.png").error(), messages::Message("backend.imageFormats"));
  EXPECT_EQ(image(document, "none.png").error().kind(), error::Kind::Io);

  // The signature is counted in the size, so the two files have exactly kImageLimit bytes and one
  // more, and differ in nothing but length.
  put(scratch_ / "limit.png", png + std::string(kImageLimit - png.size(), '\0'));
  EXPECT_TRUE(image(std::nullopt, (scratch_ / "limit.png").string()).ok());
  put(scratch_ / "over.png", png + std::string(kImageLimit + 1 - png.size(), '\0'));
  EXPECT_EQ(image(std::nullopt, (scratch_ / "over.png").string()).error(),
            messages::Message("ui.imageLimit"));
}

}  // namespace
}  // namespace kimbet::filesystem
