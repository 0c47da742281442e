/*
 * Drives the checked, atomic and create-only writes against real files in a scratch folder, then
 * compares bytes, modes, digests, stamps and folder listings. Conflict tests remember a file's
 * stamp and digest, change the disk and write with that expectation. The fault tests swap the
 * table behind write_ops() for counting wrappers, run once without a fault to learn how many calls
 * there are, and then repeat with a fault at each call in turn. The counters are static, so they
 * have to be reset before each run.
 */
#include "filesystem/write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "filesystem/conflict_log.h"
#include "filesystem/scratch.h"
#include "filesystem/stamp.h"
#include "filesystem/temporary.h"
#include "filesystem/write_ops.h"
#include "support/sha256.h"
#include "umask.h"

namespace kimbet::filesystem {
namespace {

using testing::put;
using testing::take;

// Keeps the permission, set-id and sticky bits and drops the file type, so the result compares
// with a plain 0644. If stat fails, the test is marked as failed and the zeroed struct gives 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// Wraps one text as a single piece. The default Expected has no stamp, which means that no file
// should be at the path yet; a file found there is a conflict.
Result<Written> write(const std::filesystem::path& path, std::string_view text,
                      const Expected& expected = {}, bool bom = false, std::string_view eol = "LF",
                      std::string_view encoding = "UTF-8") {
  const std::string_view pieces[] = {text};
  return write_checked(path, pieces, bom, eol, encoding, expected);
}

// A file as a document remembers it after reading: its stamp and digest.
struct Remembered {
  // Neither result is checked, so the file must exist and be small enough to have a digest: for
  // the digest the first * opens the Result and the second the optional. The calls are qualified
  // because the members hide the functions of the same name.
  explicit Remembered(const std::filesystem::path& path)
      : stamp(*filesystem::stamp(path)), digest(**filesystem::digest(path)) {}
  // Hands out a pointer to this object's own stamp, so the Remembered has to outlive the write
  // that uses it.
  Expected expected(ConflictLog* log = nullptr) const { return {&stamp, digest, log}; }
  Stamp stamp;
  std::string digest;
};

// Sets both times to a whole second and leaves the bytes alone, which changes the stamp but not
// the digest.
void set_mtime(const std::filesystem::path& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class Writing : public ::testing::Test {
 protected:
  // Has to stay the first member: doc and log are built from it, and as the last one destroyed it
  // removes the folder after log is gone.
  testing::Scratch scratch;
  std::filesystem::path doc = scratch / "doc.md";
  ConflictLog log{scratch / "conflicts.log"};
};

// A stamp that differs is not yet a conflict: the digest is compared next, and equal bytes let the
// save go on without a log line.
TEST_F(Writing, TouchedFileWithTheSameBytesStillSaves) {
  put(doc, "old text");
  const Remembered read(doc);
  set_mtime(doc, 1'000'000);
  ASSERT_NE(*filesystem::stamp(doc), read.stamp);
  const auto written = write(doc, "new text", read.expected(&log));
  ASSERT_TRUE(written.ok()) << written.error().debug();
  EXPECT_EQ(take(doc), "new text");
  EXPECT_EQ(written->digest, support::sha256_hex("new text"));
  EXPECT_EQ(written->stamp, *filesystem::stamp(doc));
  EXPECT_FALSE(std::filesystem::exists(log.path()));
}

TEST_F(Writing, ChangedBytesConflictWithOneLogLine) {
  put(doc, "old text");
  const Remembered read(doc);
  // Has the same length as the old text, so the size cannot give the change away.
  put(doc, "OLD TEXT");
  const Stamp found = *filesystem::stamp(doc);
  ::testing::internal::CaptureStderr();
  const auto written = write(doc, "mine", read.expected(&log));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().serialize_text(), R"({"code":"Conflict"})");
  const std::string line = "Save conflict before writing for " + doc.string() + ": expected " +
                           read.stamp.text() + ", found " + found.text() + "; the bytes differ";
  EXPECT_EQ(err, line + "\n");
  const std::string logged = take(log.path());
  ASSERT_EQ(logged.size(), 26 + line.size()) << logged;  // "YYYY-MM-DDTHH:MM:SS.mmmZ " + line + LF
  // Index 24 is the space after the timestamp, whose digits change from run to run and are left
  // unchecked.
  EXPECT_EQ(logged.substr(24), " " + line + "\n");
  EXPECT_EQ(take(doc), "OLD TEXT");
  EXPECT_EQ(testing::names_in(scratch.root()),
            (std::vector<std::string>{"conflicts.log", "doc.md"}));
}

TEST_F(Writing, AFileThatWentAwayOrAppearedConflicts) {
  put(doc, "text");
  const Remembered read(doc);
  std::filesystem::remove(doc);
  ::testing::internal::CaptureStderr();
  // No log is passed here, yet the message still reaches stderr.
  const auto gone = write(doc, "mine", read.expected());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("; the file appeared or went away"),
            std::string::npos);
  EXPECT_TRUE(gone.error().is(error::Kind::Conflict));
  EXPECT_FALSE(std::filesystem::exists(doc));

  // Nothing expected and nothing there: a new file.
  EXPECT_TRUE(write(doc, "first", {}).ok());
  // Nothing expected but a file appeared meanwhile: no digest to compare.
  ::testing::internal::CaptureStderr();
  const auto appeared = write(doc, "second", {});
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("; no digest to compare"),
            std::string::npos);
  EXPECT_TRUE(appeared.error().is(error::Kind::Conflict));
  EXPECT_EQ(take(doc), "first");
}

// Line feeds in the text become the given line end, while LF passes the text through, so a
// carriage return already in it stays. The mark is written once, ahead of the first piece, even if
// that piece is empty. An unknown encoding name gives UTF-8 bytes.
TEST_F(Writing, LineEndsMarksAndEncodingsAreWrittenByteExact) {
  const struct {
    std::vector<std::string_view> pieces;
    bool bom;
    std::string_view eol, encoding;
    // The UTF-16 rows contain zero bytes and so give their length: "ab\n" with CRLF is a mark of 2
    // bytes plus 4 units of 2, which makes 10. U+1F600 takes two units, so that row has 2 + 2 + 4
    // = 8.
    std::string bytes;
  } cases[] = {
      {{"a\nb", "\n", "c\n"}, false, "CRLF", "UTF-8", "a\r\nb\r\nc\r\n"},
      {{"a\r\nb"}, false, "LF", "UTF-8", "a\r\nb"},
      {{"x"}, true, "LF", "utf-8", "\xEF\xBB\xBFx"},
      {{"", "a", "", "b\n"},
       true,
       "LF",
       "UTF-8",
       "\xEF\xBB\xBF"
       "ab\n"},
      {{"", ""}, false, "LF", "UTF-8", ""},
      {{"ab\n"},
       true,
       "CRLF",
       "UTF-16LE",
       std::string("\xFF\xFE"
                   "a\0b\0\r\0\n\0",
                   10)},
      {{"a\U0001F600"}, true, "LF", "UTF-16BE", std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8)},
      {{"日本\n", "語"}, false, "CRLF", "Shift_JIS", "\x93\xfa\x96\x7b\r\n\x8c\xea"},
      {{"caf\u00e9"}, false, "LF", "no-such-encoding", "caf\u00e9"},
  };
  for (const auto& c : cases) {
    const auto written = write_checked(doc, c.pieces, c.bom, c.eol, c.encoding, {});
    ASSERT_TRUE(written.ok()) << c.encoding << " " << written.error().debug();
    EXPECT_EQ(take(doc), c.bytes) << c.encoding;
    EXPECT_EQ(written->digest, support::sha256_hex(c.bytes)) << c.encoding;
    // Each row writes with nothing expected, so a file left by the row before would be a conflict.
    std::filesystem::remove(doc);
  }
}

using testing::Umask;

// The mode is 0666 without the bits of the umask: 0666 & ~077 is 0600, and 0666 & ~002 is 0664.
// Replacing writes and create-only writes follow the same rule when the file is new.
TEST_F(Writing, NewFilesGetTheModeTheUmaskLeaves) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("umask {:03o}", c.umask));
    const Umask mask(c.umask);
    ASSERT_TRUE(atomic_write(doc, "new", false).ok());
    EXPECT_EQ(mode_of(doc), c.mode);
    const auto picture = scratch / "new.png";
    ASSERT_TRUE(*write_new(picture, "png"));
    EXPECT_EQ(mode_of(picture), c.mode);
    std::filesystem::remove(doc);
    std::filesystem::remove(picture);
  }
}

// A mode taken from the umask would be 0600 here, so finding 0664 and then 0640 shows that the
// mode comes from the file being replaced.
TEST_F(Writing, ReplacedFilesKeepTheirModeWhateverTheUmask) {
  const Umask mask(077);
  put(doc, "old");
  ASSERT_EQ(::chmod(doc.c_str(), 0664), 0);
  ASSERT_TRUE(atomic_write(doc, "new", false).ok());
  EXPECT_EQ(mode_of(doc), 0664u);
  ASSERT_EQ(::chmod(doc.c_str(), 0640), 0);
  ASSERT_TRUE(atomic_write(doc, "again", false).ok());
  EXPECT_EQ(mode_of(doc), 0640u);
  // Write permission for the owner alone is enough.
  ASSERT_EQ(::chmod(doc.c_str(), 0200), 0);
  ASSERT_TRUE(atomic_write(doc, "third", false).ok());
  EXPECT_EQ(mode_of(doc), 0200u);
}

TEST_F(Writing, RefusalsLeaveTheTargetAndNoTemporaryFile) {
  put(doc, "kept");
  // A rename over a file asks for write permission on the folder, not on the file, so the refusal
  // of a 0444 target has to come from a check of the write's own.
  ASSERT_EQ(::chmod(doc.c_str(), 0444), 0);
  auto refused = atomic_write(doc, "new", false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            error::Error(messages::Message("backend.readonlyFile").value("path", doc)));
  ASSERT_EQ(::chmod(doc.c_str(), 0644), 0);

  ASSERT_TRUE(atomic_write(doc, "ok \U0001F600", false).ok());
  const std::string_view pieces[] = {"ok \U0001F600"};
  // Shift_JIS has no code for U+1F600. The error names the character, and the bytes of the save
  // before it must still be there.
  const auto unencodable = write_encoded(doc, pieces, false, "LF", "Shift_JIS");
  ASSERT_FALSE(unencodable.ok());
  EXPECT_EQ(unencodable.error(), error::Error(messages::Message("backend.unencodable")
                                                  .value("encoding", "Shift_JIS")
                                                  .value("character", "\U0001F600")));
  EXPECT_EQ(take(doc), "ok \U0001F600");

  // Something that is not a regular file is refused before anything is opened: a FIFO
  // would block the write's checks for ever.
  const auto fifo = scratch / "pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto not_regular = messages::Message("backend.invalid").label("subject", "backend.path");
  EXPECT_EQ(atomic_write(fifo, "x", false).error(), error::Error(not_regular));
  EXPECT_EQ(atomic_write(scratch.root(), "x", false).error(), error::Error(not_regular));
  EXPECT_EQ(atomic_write("/", "x", false).error(), error::Error(not_regular));
  EXPECT_EQ(testing::names_in(scratch.root()), (std::vector<std::string>{"doc.md", "pipe.md"}));
}

TEST_F(Writing, StampsAndDigests) {
  put(doc, "abc");
  const Stamp stamp = *filesystem::stamp(doc);
  EXPECT_EQ(stamp.size, 3u);
  EXPECT_TRUE(stamp.file_id().has_value());
  EXPECT_EQ(**filesystem::digest(doc), support::sha256_hex("abc"));
  EXPECT_TRUE(filesystem::stamp(scratch / "missing").error().is(error::Kind::Io));

  const auto big = scratch / "big";
  // The comma expression makes the empty file first and then yields its path, since resize_file
  // needs a file that exists.
  std::filesystem::resize_file((put(big, ""), big), 33'554'432);
  EXPECT_TRUE(filesystem::digest(big)->has_value());
  // One byte past the limit the call still succeeds, but its result holds no digest.
  std::filesystem::resize_file(big, 33'554'433);
  EXPECT_FALSE(filesystem::digest(big)->has_value());

  // The first two numbers between colons form the FileId, and what follows them is ignored and may
  // be absent. A plus sign is accepted; a minus sign, a letter or a missing number gives nothing,
  // and so does 18446744073709551616, which is 2^64 and one too many for 64 bits.
  const struct {
    std::string id;
    std::optional<FileId> parsed;
  } ids[] = {{"66306:1234:1700000000:5", FileId{66306, 1234}},
             {"+1:+2", FileId{1, 2}},
             {"1", std::nullopt},
             {"1:-2:0:0", std::nullopt},
             {"1:x:0:0", std::nullopt},
             {":2", std::nullopt},
             {"18446744073709551616:1", std::nullopt}};
  for (const auto& c : ids) EXPECT_EQ((Stamp{0, c.id, 0}.file_id()), c.parsed) << c.id;
  // The text starts with the last member, then the first, then the string. The first is 128 bits
  // wide, so 2^64 is printed in full and does not wrap to 0.
  EXPECT_EQ((Stamp{(unsigned __int128)1 << 64, "1:2:3:4", 7}.text()),
            "7:18446744073709551616:1:2:3:4");
}

// The digest of a write is of every byte on disk, mark included, however the text is cut
// into pieces, up to 33,554,432 bytes of text; past that there is none.
TEST_F(Writing, DigestsOfLargeTextsInPieces) {
  const struct {
    std::size_t size, piece;
    bool bom;
  } cases[] = {{300'000, 4'096, true}, {300'000, 1, false}};
  for (const auto& c : cases) {
    std::string text(c.size, 'k');
    // Line feeds stand at 0, 61, 122 and so on. As 61 does not divide 4,096, they fall at a
    // different place in each piece.
    for (std::size_t at = 0; at < text.size(); at += 61) text[at] = '\n';
    std::vector<std::string_view> pieces;
    // The pieces are views into text, which must not change until the write is done. With 4,096
    // bytes a piece there are 73 full ones and a last one that substr clips to 992.
    for (std::size_t at = 0; at < text.size(); at += c.piece)
      pieces.push_back(std::string_view(text).substr(at, c.piece));
    const auto written = write_encoded(doc, pieces, c.bom, "LF", "UTF-8");
    ASSERT_TRUE(written.ok()) << c.size << " " << written.error().debug();
    const std::string disk = take(doc);
    EXPECT_EQ(disk, (c.bom ? "\xEF\xBB\xBF" : "") + text) << c.size;
    EXPECT_EQ(written->digest, support::sha256_hex(disk)) << c.size;
  }
  for (const std::size_t size : {33'554'432, 33'554'433}) {
    const std::string text(size, 'k');
    // The limit applies to the pieces together: 1,000 + 33,553,432 bytes still give a digest, and
    // one byte more gives none although the write succeeds.
    const std::string_view pieces[] = {std::string_view(text).substr(0, 1'000),
                                       std::string_view(text).substr(1'000)};
    const auto written = write_encoded(doc, pieces, false, "LF", "UTF-8");
    ASSERT_TRUE(written.ok()) << size << " " << written.error().debug();
    EXPECT_EQ(written->digest,
              size == 33'554'432 ? std::optional(support::sha256_hex(text)) : std::nullopt);
  }
}

TEST_F(Writing, CopySyncedNeverTouchesAnExistingDestination) {
  put(doc, "source");
  // Differs from the 0644 that a umask of 022 would leave, so the check below can tell that the
  // mode was copied from the source.
  ASSERT_EQ(::chmod(doc.c_str(), 0640), 0);
  const auto copy = scratch / "copy.md";
  ASSERT_TRUE(copy_synced(doc, copy).ok());
  EXPECT_EQ(take(copy), "source");
  EXPECT_EQ(mode_of(copy), 0640u);
  put(copy, "theirs");
  EXPECT_TRUE(copy_synced(doc, copy).error().is(error::Kind::Io));
  EXPECT_EQ(take(copy), "theirs");
}

// The value in the result is true when the file was made and false when the name was taken. A
// taken name is therefore an ok result, and only real failures are errors.
TEST_F(Writing, WriteNewNeverReplacesAndLeavesNoTemporaryFile) {
  const auto picture = scratch / "a.png";
  ASSERT_TRUE(*write_new(picture, "first"));
  EXPECT_EQ(take(picture), "first");
  ASSERT_FALSE(*write_new(picture, "second"));
  EXPECT_EQ(take(picture), "first");
  EXPECT_EQ(testing::names_in(scratch.root()), std::vector<std::string>{"a.png"});
  // A folder that is not there cannot take the temporary file.
  EXPECT_TRUE(write_new(scratch / "none" / "b.png", "x").error().is(error::Kind::Io));
}

TEST(ConflictLog, IsCutToItsLast200LinesOncePast65536Bytes) {
  testing::Scratch scratch;
  ConflictLog log(scratch / "conflicts.log");
  // Fills the log with exactly total bytes. The loop overshoots in lines of 12 bytes, then the
  // text is cut to total - 1 and closed with a line feed, so the last line may be a fragment: for
  // 65,536 it is "lin" after 5,461 whole lines.
  const auto fill = [&](std::size_t total) {
    std::string text;
    for (int i = 0; text.size() < total; ++i) text += fmt::format("line {:06}\n", i);
    text.resize(total - 1);
    text += '\n';
    put(log.path(), text);
    return text;
  };
  // The size that counts is the one before the append: at exactly 65,536 bytes nothing is cut,
  // though the new line takes the file past that.
  const std::string exact = fill(65'536);
  log.append("at the limit");
  EXPECT_EQ(take(log.path()).substr(0, exact.size()), exact);

  fill(65'537);
  log.append("new\r\nline");
  const std::string cut = take(log.path());
  // The new line is among the 200, so 199 old ones are kept.
  EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 200);
  // The carriage return and the line feed each become a space, which keeps one message on one
  // line.
  EXPECT_TRUE(cut.ends_with(" new  line\n")) << cut.substr(cut.size() - 40);
  EXPECT_EQ(cut.find("line 000000"), std::string::npos);
}

TEST(ConflictLog, TimestampsAreUtcWithMilliseconds) {
  using namespace std::chrono;
  // Times before 1970 are held at the epoch. Below, 42,999 microseconds give .042, so milliseconds
  // are cut off and not rounded.
  EXPECT_EQ(timestamp(system_clock::time_point(seconds(-5))), "1970-01-01T00:00:00.000Z");
  const auto at =
      sys_days(year(2026) / 1 / 31) + hours(9) + minutes(5) + seconds(7) + microseconds(42'999);
  EXPECT_EQ(timestamp(at), "2026-01-31T09:05:07.042Z");
  EXPECT_EQ(timestamp(sys_days(year(2000) / 2 / 29) + hours(23) + minutes(59) + seconds(59)),
            "2000-02-29T23:59:59.000Z");
}

// The write path's system calls, failing, ending the process, or (writes only) taking
// half of what they are given at the n-th call.
struct Injection {
  enum class Mode { Fail, Crash, ShortWrite };
  static inline Mode mode = Mode::Fail;
  // Counting starts at 1, so an `at` of 0 is never hit and the run only counts. The state is
  // static because the table holds plain function pointers, which cannot carry an object.
  static inline int calls = 0, at = 0;
  // In ShortWrite mode other calls are not even counted, so `at` means the n-th write there. A
  // call is hit once per run; those after it go through, which lets the code under test clean up
  // or carry on.
  static bool hit(bool is_write) {
    if (mode == Mode::ShortWrite && !is_write) return false;
    if (++calls != at) return false;
    // Ends the process before the call is made and without running destructors, so nothing is
    // tidied up, as after a kill.
    if (mode == Mode::Crash) ::_exit(0);
    errno = EIO;
    return true;
  }
  static int open(const char* path, int flags, mode_t mode) {
    return hit(false) ? -1 : ::open(path, flags, mode);
  }
  static ssize_t write(int fd, const void* bytes, size_t count) {
    if (!hit(true)) return ::write(fd, bytes, count);
    // Really writes the first half, so the count returned matches what is on disk and the caller
    // has to go on from there.
    return mode == Mode::ShortWrite ? ::write(fd, bytes, count / 2) : -1;
  }
  // A short gathered write stops half way into its first piece.
  static ssize_t writev(int fd, const struct iovec* pieces, int count) {
    if (!hit(true)) return ::writev(fd, pieces, count);
    return mode == Mode::ShortWrite ? ::write(fd, pieces[0].iov_base, pieces[0].iov_len / 2) : -1;
  }
  static int fsync(int fd) { return hit(false) ? -1 : ::fsync(fd); }
  static int rename(const char* from, const char* to) {
    return hit(false) ? -1 : ::rename(from, to);
  }
  // Filled by SetUp from the real table; without that, rename_new would call through a null
  // pointer.
  static inline int (*system_rename_new)(const char*, const char*) = nullptr;
  static int rename_new(const char* from, const char* to) {
    return hit(false) ? -1 : system_rename_new(from, to);
  }
  static int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    return hit(false) ? -1 : ::renameat(from_folder, from, to_folder, to);
  }
};

class FaultInjection : public Writing {
 protected:
  void SetUp() override {
    saved_ = write_ops();
    Injection::system_rename_new = saved_.rename_new;
    // Filled by position, so the order has to match the members of WriteOps. rename and rename_new
    // have the same signature and would still compile if swapped.
    write_ops() = {Injection::open,   Injection::write,      Injection::writev,  Injection::fsync,
                   Injection::rename, Injection::rename_new, Injection::renameat};
    // The old text and the LF text are both 27,000 bytes and the CRLF text is 30,000. Each line
    // differs between old and new, so a mix of the two cannot pass for either.
    for (int i = 0; i < 3000; ++i) old_text_ += "old line\n", crlf_ += "new text\r\n";
    // The new text in many pieces, as a rope holds it, so that the gathered writes of a
    // text written as it is take several calls.
    for (int i = 0; i < 3000; ++i) pieces_.push_back("new text\n");
    for (const auto piece : pieces_) new_text_ += piece;
  }
  // The table is shared by the whole process, so wrappers left in it would reach the tests that
  // follow.
  void TearDown() override { write_ops() = saved_; }

  // One save of a document that was read as old_text_, with the n-th call injected
  // (none for 0), with `eol` "CRLF" (bytes transcoded through a buffer) or "LF" (the
  // pieces written as they are).
  Result<Written> attempt(Injection::Mode mode, int at, std::string_view eol) {
    // Goes through a stream and not through the table, so preparing the old file uses up none of
    // the counted calls.
    put(doc, old_text_);
    const Remembered read(doc);
    Injection::mode = mode;
    Injection::calls = 0;
    Injection::at = at;
    return write_checked(doc, pieces_, false, eol, "UTF-8", read.expected(&log));
  }
  // The calls a save makes when nothing goes wrong.
  int calls_of_one_save(Injection::Mode mode, std::string_view eol) {
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // a count.
    EXPECT_TRUE(attempt(mode, 0, eol).ok());
    return Injection::calls;
  }
  // The bytes a save with `eol` writes.
  const std::string& written_for(std::string_view eol) const {
    return eol == "CRLF" ? crlf_ : new_text_;
  }

  static constexpr std::string_view kLineEnds[] = {"CRLF", "LF"};
  WriteOps saved_{};
  std::vector<std::string_view> pieces_;
  std::string old_text_, new_text_, crlf_;
};

TEST_F(FaultInjection, EveryFailingCallLeavesTheOldBytesOrTheNewAndNoTemporaryFile) {
  for (const std::string_view eol : kLineEnds) {
    const int total = calls_of_one_save(Injection::Mode::Fail, eol);
    ASSERT_GE(total, 8)
        << eol;  // temporary open, 3 or 4 writes, fsync, rename, folder open and fsync
    for (int at = 1; at <= total; ++at) {
      ::testing::internal::CaptureStderr();
      const auto written = attempt(Injection::Mode::Fail, at, eol);
      const std::string err = ::testing::internal::GetCapturedStderr();
      // The folder's calls are the last two: of 8 calls, a failure at 1 to 6 keeps the old file,
      // and one at 7 or 8 comes after the rename.
      const bool after_rename = at > total - 2;  // the folder's open or flush
      if (after_rename) {
        // Reported, but the save stands: the file is already in place.
        ASSERT_TRUE(written.ok()) << eol << " " << at;
        EXPECT_EQ(take(doc), written_for(eol)) << eol << " " << at;
        EXPECT_EQ(written->stamp, *filesystem::stamp(doc));
        EXPECT_NE(err.find("could not flush the folder"), std::string::npos) << eol << " " << at;
      } else {
        ASSERT_FALSE(written.ok()) << eol << " " << at;
        EXPECT_TRUE(written.error().is(error::Kind::Io)) << at << " " << written.error().debug();
        EXPECT_EQ(take(doc), old_text_) << eol << " failure at call " << at;
      }
      EXPECT_EQ(testing::names_in(scratch.root()), std::vector<std::string>{"doc.md"})
          << eol << " " << at;
    }
  }
}

TEST_F(FaultInjection, ANewFileIsWholeOrAbsentWhicheverCallFails) {
  const auto target = scratch / "new.png";
  const std::string bytes(20'000, 'p');
  Injection::mode = Injection::Mode::Fail;
  Injection::calls = 0;
  Injection::at = 0;
  ASSERT_TRUE(*write_new(target, bytes));
  const int total = Injection::calls;
  ASSERT_GE(total, 5);  // temporary open, write, fsync, move, folder open and fsync
  for (int at = 1; at <= total; ++at) {
    // The name has to be free again, or write_new would return false instead of reaching the
    // fault.
    std::filesystem::remove(target);
    Injection::calls = 0;
    Injection::at = at;
    const auto written = write_new(target, bytes);
    // Unlike a save over an old file, a failed flush of the folder is returned as an error here,
    // although the whole file already stands under its name.
    ASSERT_FALSE(written.ok()) << at;
    EXPECT_TRUE(written.error().is(error::Kind::Io)) << at << " " << written.error().debug();
    const bool moved = at > total - 2;  // the folder's open or flush failed
    EXPECT_EQ(testing::names_in(scratch.root()),
              moved ? std::vector<std::string>{"new.png"} : std::vector<std::string>{})
        << at;
    if (moved) {
      EXPECT_EQ(take(target), bytes) << at;
    }
  }
}

TEST_F(FaultInjection, ShortWritesAreCompleted) {
  for (const std::string_view eol : kLineEnds) {
    const int writes = calls_of_one_save(Injection::Mode::ShortWrite, eol);
    for (int at = 1; at <= writes; ++at) {
      // The rest of the cut write needs a further call, which is not cut again because the count
      // has passed `at`.
      const auto written = attempt(Injection::Mode::ShortWrite, at, eol);
      ASSERT_TRUE(written.ok()) << eol << " " << at;
      EXPECT_EQ(take(doc), written_for(eol)) << eol << " " << at;
      EXPECT_EQ(written->digest, support::sha256_hex(written_for(eol))) << eol << " " << at;
    }
  }
}

TEST_F(FaultInjection, AProcessKilledAtAnyCallLeavesTheOldBytesOrTheNew) {
  for (const std::string_view eol : kLineEnds) {
    const int total = calls_of_one_save(Injection::Mode::Fail, eol);
    for (int at = 1; at <= total; ++at) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      // The child has its own copy of the counters and the fixture. Leaving by _exit keeps its
      // copy of scratch from deleting the folder that the parent still has to check.
      if (child == 0) {
        (void)attempt(Injection::Mode::Crash, at, eol);
        ::_exit(0);
      }
      int status = 0;
      // The child must be gone before the sweep, since its locks end with it and only unlocked
      // temporary files count as stale.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      const std::string disk = take(doc);
      // The process stops before the call is made, so even a stop at the rename leaves the old
      // bytes; the new ones are there only for the last two calls.
      EXPECT_TRUE(disk == old_text_ || disk == written_for(eol))
          << eol << " stopped at call " << at;
      // What the killed write left is ours and stale; the sweep takes it all, and only it.
      sweep_temporaries(scratch.root());
      EXPECT_EQ(testing::names_in(scratch.root()), std::vector<std::string>{"doc.md"}) << at;
      put(doc, old_text_);
    }
  }
}

TEST_F(FaultInjection, ACopyCutShortIsNeverFoundUnderItsName) {
  std::string source;
  for (int i = 0; source.size() < 40'000; ++i) source += fmt::format("line {}\n", i);
  put(doc, source);
  const auto copy = scratch / "copy.md";
  Injection::mode = Injection::Mode::Fail;
  Injection::calls = 0;
  Injection::at = 0;
  ASSERT_TRUE(copy_synced(doc, copy).ok());
  const int total = Injection::calls;
  // The source is just over 40,000 bytes: four writes of 8,192 make 32,768, and a fifth takes the
  // rest.
  ASSERT_GE(total, 7);  // temporary open, five writes of 8 KiB, fsync, move
  for (int at = 1; at <= total; ++at) {
    // copy_synced refuses a name that exists, so a copy from the round before would end the run
    // before its fault.
    std::filesystem::remove(copy);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Injection::mode = Injection::Mode::Crash;
      Injection::calls = 0;
      Injection::at = at;
      (void)copy_synced(doc, copy);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The copy may be absent, but if the name exists it must hold the whole source; a partial copy
    // can only be under a temporary name, which the sweep below removes.
    if (std::filesystem::exists(copy)) {
      EXPECT_EQ(take(copy), source) << "stopped at call " << at;
    }
    sweep_temporaries(scratch.root());
    const auto names = testing::names_in(scratch.root());
    EXPECT_TRUE(names == std::vector<std::string>{"doc.md"} ||
                names == (std::vector<std::string>{"copy.md", "doc.md"}))
        << at;
  }
}

}  // namespace
}  // namespace kimbet::filesystem
