/*
 * Checks how a document is made from a file or from nothing, what it reports about itself and how
 * its text is handed out in pieces. Opening decodes the bytes into a rope with LF line ends and
 * keeps the digest and stamp of what was on disk. The reported figures come partly from the live
 * text and partly from counts cached for a revision, so a test that changes the text directly must
 * raise the revision to see new counts. Offsets and lengths are in UTF-16 units throughout, while
 * sizes are in UTF-8 bytes.
 */
#include "document/document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

#include "filesystem/scratch.h"
#include "support/sha256.h"
#include "support/uuid.h"

namespace kimbet::document {
namespace {

using support::Rope;

std::string repeat(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Setting the text directly leaves the revision at 0 and starts no journal, as no edit batch is
// involved.
Document untitled_with(std::string_view text) {
  Document document = Document::create(std::nullopt).value();
  document.text = Rope(text);
  return document;
}

TEST(DocumentInfo, UntitledDocument) {
  Document document = Document::create(std::nullopt).value();
  EXPECT_TRUE(support::is_uuid(document.id));
  // Index 14 follows eight digits, a dash, four digits and a dash. It is the version digit of a
  // UUID, and 4 marks a random one.
  EXPECT_EQ(document.id[14], '4');
  EXPECT_NE(document.id, Document::create(std::nullopt).value().id);
}

TEST(DocumentInfo, CountsAndReadingTime) {
  struct Case {
    std::string text;
    std::uint64_t chars, bytes, lines, words, minutes;
  };
  // Each Han character counts as a word, and time rounds up: 400 of them fill one minute, 401 need
  // two. In the mixed case 1200 Han take three minutes and the 460 words bring it to five. An
  // emoji is two units and no word, yet the time is still one minute. The last text has four
  // breaks, with CR LF counted once and U+2028 as a break of three bytes, hence five lines.
  const Case cases[] = {
      {"中", 1, 3, 1, 1, 1},
      {repeat("中", 400), 400, 1200, 1, 400, 1},
      {repeat("中", 401), 401, 1203, 1, 401, 2},
      {repeat("中", 1200) + repeat(" word", 460), 3500, 5900, 1, 1660, 5},
      {"😀", 2, 4, 1, 0, 1},
      {"one line", 8, 8, 1, 2, 1},
      {"a\nb\r\nc\rd\u2028e", 10, 12, 5, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const DocumentInfo info = untitled_with(c.text).info();
    EXPECT_EQ(info.chars, c.chars);
    EXPECT_EQ(info.bytes, c.bytes);
    EXPECT_EQ(info.lines, c.lines);
    EXPECT_EQ(info.words, c.words);
    EXPECT_EQ(info.reading_minutes, c.minutes);
  }
}

TEST(DocumentInfo, PagedAbove32MiB) {
  // 4,194,304 lines of 8 bytes: 33,554,432 bytes, exactly 32 MiB.
  Document document = untitled_with(repeat("abcdefg\n", 4'194'304));
  EXPECT_EQ(document.info().bytes, 33'554'432u);
  // The limit is exclusive: a text of exactly 32 MiB is not paged, and one more byte makes it so.
  EXPECT_FALSE(document.info().paged);
  document.text.append("x");
  ++document.revision;
  const DocumentInfo info = document.info();
  EXPECT_EQ(info.bytes, 33'554'433u);
  EXPECT_TRUE(info.paged);
  EXPECT_TRUE(info.dirty);
  // The added x stands after the final line break, so it is a word of its own.
  EXPECT_EQ(info.words, 4'194'305u);
}

TEST(DocumentInfo, LanguageDeclaredOrInferred) {
  EXPECT_EQ(untitled_with("the cat and the dog of the house").info().language, "en");
  // A declared language wins over the words, which are English here, and its tag is normalized
  // from fr_ca to fr-CA.
  EXPECT_EQ(
      untitled_with("---\nlang: fr_ca\n---\nthe cat and the dog of the house").info().language,
      "fr-CA");
  EXPECT_EQ(untitled_with("---\nlang: zh\n---\n这个国家们").info().language, "zh-Hans");
  // With no letters to judge by and nothing declared, there is no language rather than a default.
  EXPECT_EQ(untitled_with("- . -").info().language, std::nullopt);
}

TEST(DocumentInfo, CountsAreCachedPerRevision) {
  Document document = untitled_with("one two");
  EXPECT_EQ(document.info().words, 2u);
  // A text changed without a new revision keeps the counts of its revision.
  document.text.append(" three");
  EXPECT_EQ(document.info().words, 2u);
  // The byte size is read from the rope each time: 7 bytes plus 6 make 13, while the word count
  // beside it is still the cached one.
  EXPECT_EQ(document.info().bytes, 13u);
  ++document.revision;
  EXPECT_EQ(document.info().words, 3u);
  EXPECT_EQ(document.counts().revision, 1u);
}

TEST(DocumentInfo, NameOfThePath) {
  Document document = untitled_with("");
  // The name is the last real component. A trailing slash or a final "." is skipped, but ".." is
  // not resolved to a parent, so it leaves no name, as the root does. Bytes that are not UTF-8
  // become U+FFFD.
  for (const auto& [path, name] :
       {std::pair{"/notes/a.md", "a.md"}, std::pair{"/notes/dir/", "dir"},
        std::pair{"/", kUntitledName}, std::pair{"/notes/a/..", kUntitledName},
        std::pair{"/notes/b/.", "b"}, std::pair{"/notes/bad\xFF.md", "bad\uFFFD.md"}}) {
    document.path = path;
    EXPECT_EQ(document.info().name, name) << path;
  }
}

class Opening : public ::testing::Test {
 protected:
  kimbet::testing::Scratch scratch_;
};

TEST_F(Opening, ReadsTheFileWithItsForm) {
  const std::string bytes = "a\r\nb";
  testing::put(scratch_ / "notes.TXT", bytes);
  const Result<Document> opened = Document::create(scratch_ / "notes.TXT");
  ASSERT_TRUE(opened.ok()) << opened.error().debug();
  Document document = opened.value();
  EXPECT_EQ(document.text.to_string(), "a\nb");
  EXPECT_EQ(document.kind, Kind::Text);
  // The digest is that of the four bytes on disk, not of the three left after folding, so it can
  // be compared with the file later.
  EXPECT_EQ(document.digest, support::sha256_hex(bytes));
  EXPECT_EQ(document.stamp, filesystem::stamp(scratch_ / "notes.TXT").value());
  EXPECT_EQ(document.revision, 0u);
  EXPECT_FALSE(document.authorship || document.journaled || document.missing ||
               document.cached_counts);
  const DocumentInfo info = document.info();
  EXPECT_EQ(info.chars, 3u);
  EXPECT_EQ(info.bytes, 3u);
  EXPECT_EQ(info.lines, 2u);
  EXPECT_EQ(info.eol, "CRLF");
  EXPECT_EQ(info.kind, "text");
  EXPECT_EQ(info.name, "notes.TXT");
  EXPECT_EQ(info.path, (scratch_ / "notes.TXT").string());

  for (const char* name : {"a.MD", "b.markdown", "c.mkd"}) {
    testing::put(scratch_ / name, "# x");
    EXPECT_EQ(Document::create(scratch_ / name).value().kind, Kind::Markdown) << name;
  }
}

TEST_F(Opening, ReadFailuresComeBackUnchanged) {
  EXPECT_EQ(Document::create(scratch_ / "missing.md").error().kind(), error::Kind::Io);
  // The length is passed because the bytes begin with a NUL. Without it the string would be empty,
  // and an empty file would not test this failure.
  testing::put(scratch_ / "binary.md", std::string("\0\1\2", 3));
  EXPECT_EQ(Document::create(scratch_ / "binary.md").error(),
            messages::Message("backend.notText").value("name", "binary.md"));
}

TEST_F(Opening, GivesUpOnAFileThatChangesDuringEveryRead) {
  const auto path = scratch_ / "busy.md";
  testing::put(path, std::string(1 << 20, 'x'));
  std::atomic<bool> stop = false;
  std::atomic<bool> changing = false;
  // Another program keeps setting a new modification time.
  std::thread toucher([&] {
    for (long second = 1; !stop; ++second) {
      // Only the modification time is set, to a new second on each pass, so stamps taken before
      // and after a read differ.
      const timespec times[2] = {{0, UTIME_OMIT}, {second, 0}};
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
      changing = true;
    }
  });
  // A thread started late on a busy machine would leave the first reads a steady file.
  while (!changing) std::this_thread::yield();
  const Result<Document> opened = Document::create(path);
  stop = true;
  // The thread is joined before the first assertion. A failed ASSERT returns at once, and
  // destroying a thread that is still joinable ends the program.
  toucher.join();
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), error::Error::conflict());
}

TEST(Chunk, PiecesOfALongText) {
  // 600,000 UTF-16 units with an emoji across unit 262,143 | 262,144 and lines of 10 units.
  std::string text = repeat("abcdefghi\n", 26214) + "abc😀" + repeat("x", 600000 - 262145);
  Document document = untitled_with(text);
  document.revision = 7;
  ASSERT_EQ(document.text.utf16(), 600000u);

  const Chunk first = document.chunk(0, 262144);
  EXPECT_EQ(first.from, 0u);
  EXPECT_EQ(first.to, 262143u);  // not half of the emoji
  EXPECT_EQ(first.total, 600000u);
  EXPECT_EQ(first.start_line, 1u);
  EXPECT_EQ(first.revision, 7u);
  EXPECT_EQ(first.text, text.substr(0, 262143));

  // A start on the emoji's second half moves back to the emoji.
  const Chunk next = document.chunk(262144, 1u << 30);
  EXPECT_EQ(next.from, 262143u);
  // The length is capped at 262,144 units. As the start moved back by one, this piece holds
  // 262,145.
  EXPECT_EQ(next.to, 262144u + 262144u);  // the end counts from the offset asked for
  // 26,214 line breaks lie before the start, and lines count from 1.
  EXPECT_EQ(next.start_line, 26215u);
  EXPECT_TRUE(next.text.starts_with("😀x"));

  // A start past the end is pulled back to it, which gives an empty piece instead of an error,
  // with the total and last line still filled in.
  const Chunk past = document.chunk(700000, 10);
  EXPECT_EQ(past, (Chunk{"", 600000, 600000, 600000, 26215, 7}));
  // Added without a bound, this offset and length would wrap round to 599,989, an end before the
  // start.
  const Chunk saturated = document.chunk(599990, UINT64_MAX);
  EXPECT_EQ(saturated.to, 600000u);
  EXPECT_EQ(document.chunk(std::numeric_limits<std::uint64_t>::max(), 5).from, 600000u);
  EXPECT_EQ(document.chunk(10, 3), (Chunk{"abc", 10, 13, 600000, 2, 7}));
}

TEST(Chunk, CopiesShareTheText) {
  Document document = untitled_with(repeat("shared text ", 100000));
  const Document copy = document;
  // Erasing "shared " from one document must leave the copy's text as it was, even if the two
  // share storage.
  document.text.erase(0, 7);
  EXPECT_EQ(copy.chunk(0, 6).text, "shared");
  EXPECT_EQ(document.chunk(0, 4).text, "text");
}

}  // namespace
}  // namespace kimbet::document
