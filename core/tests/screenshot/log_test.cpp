// The diagnostic log: its lines, its restart past 1 MiB, and its silence on failure.

#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "screenshot/log.h"

namespace kimbet::screenshot {
namespace {

// Each test gets its own scratch folder, so no log carries over from one test to the next.
class Log : public ::testing::Test {
 protected:
  std::string written() { return kimbet::testing::take(scratch / "screenshot.log"); }
  // The messages of the log's lines, each without its time, checked for its form.
  std::vector<std::string> messages() {
    // The first group is the time in UTC with milliseconds, the second the message, which cannot
    // hold a line feed.
    static const std::regex kLine(R"((\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z) ([^\n]*)\n)");
    std::vector<std::string> out;
    const std::string text = written();
    auto at = text.cbegin();
    // match_continuous makes each match begin exactly where the last one ended, so the loop stops
    // at the first text that is not a line of this form.
    for (std::smatch match;
         std::regex_search(at, text.cend(), match, kLine, std::regex_constants::match_continuous);
         at = match[0].second)
      out.push_back(match[2]);
    // Reaching the end shows that the whole file was made of such lines, with nothing between or
    // after them.
    EXPECT_EQ(at, text.cend()) << "not in the form of lines: " << text;
    return out;
  }
  kimbet::testing::Scratch scratch;
};

TEST_F(Log, WritesOneLineACallWithLineBreaksAsSpaces) {
  diagnostic(scratch.root(), "a\r\nb");
  diagnostic(scratch.root(), "");
  diagnostic(scratch.root(), "\n");
  // Carriage return and line feed turn into one space each, hence two between a and b. An empty
  // message still writes its line.
  EXPECT_EQ(messages(), (std::vector<std::string>{"a  b", "", " "}));
}

TEST_F(Log, CutsAMessageAtTwoThousandCharacters) {
  diagnostic(scratch.root(), std::string(2500, 'x'));
  std::string wide;
  // 2000 characters take 6000 bytes here and are kept whole, so the limit counts characters and
  // not bytes.
  for (int i = 0; i < 2000; ++i) wide += "\xe4\xb8\xad";  // 中, three bytes
  diagnostic(scratch.root(), wide);
  // The added character is number 2001 and is dropped whole.
  diagnostic(scratch.root(), wide + "\xf0\x9f\x98\x80");
  std::string long_breaks;
  // 10000 line break characters, of which 2000 remain as spaces.
  for (int i = 0; i < 5000; ++i) long_breaks += "\r\n";
  diagnostic(scratch.root(), long_breaks);
  const auto lines = messages();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(2000, 'x'));
  EXPECT_EQ(lines[1], wide);
  EXPECT_EQ(lines[2], wide);
  EXPECT_EQ(lines[3], std::string(2000, ' '));
}

TEST_F(Log, StartsAfreshOnlyPastOneMebibyte) {
  const auto log = scratch / "screenshot.log";
  kimbet::testing::put(log, std::string(1048576, 'o'));
  diagnostic(scratch.root(), "appended");
  // The added line has 34 bytes: 24 for the time, a space, 8 for "appended" and the line feed. A
  // file of exactly 1 MiB is still appended to.
  EXPECT_EQ(std::filesystem::file_size(log), 1048576u + 34u);
  EXPECT_TRUE(written().starts_with("oooo"));

  // One byte more and the next call starts the file again; the call after that appends as usual.
  kimbet::testing::put(log, std::string(1048577, 'o'));
  diagnostic(scratch.root(), "first");
  diagnostic(scratch.root(), "second");
  EXPECT_EQ(messages(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Log, ALogThatCannotBeWrittenFailsNothing) {
  diagnostic(scratch / "missing", "lost");
  // The log does not make its folder: the message is dropped and nothing appears on the disk.
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
  // A folder in the place of the log cannot be opened for writing, and must be left standing.
  std::filesystem::create_directory(scratch / "screenshot.log");
  diagnostic(scratch.root(), "lost too");
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "screenshot.log"));
  // A log deleted meanwhile is made again.
  std::filesystem::remove(scratch / "screenshot.log");
  diagnostic(scratch.root(), "back");
  EXPECT_EQ(messages(), std::vector<std::string>{"back"});
}

}  // namespace
}  // namespace kimbet::screenshot
