// The line searcher on real files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "search/lines.h"

namespace kimbet::search {
namespace {

using kimbet::testing::put;
using support::regex::Regex;

struct Seen {
  std::vector<std::pair<std::uint64_t, std::string>> lines;
  Status status;
};

class Lines : public ::testing::Test {
 protected:
  Seen search(std::string_view pattern, const std::string& bytes,
              std::size_t stop_after = SIZE_MAX) {
    put(scratch.root() / "f.md", bytes);
    return search_path(pattern, scratch.root() / "f.md", stop_after);
  }
  // Searches line by line, and also by blocks when `pattern` is literal text: both must
  // see the same lines.
  Seen search_path(std::string_view pattern, const std::filesystem::path& path,
                   std::size_t stop_after = SIZE_MAX) {
    const Seen by_lines = search_with(pattern, path, stop_after, false);
    if (pattern.find_first_of("\\^$()|+*") == std::string_view::npos) {
      const Seen by_blocks = search_with(pattern, path, stop_after, true);
      EXPECT_EQ(by_blocks.lines, by_lines.lines) << pattern;
      EXPECT_EQ(by_blocks.status.ok(), by_lines.status.ok()) << pattern;
    }
    return by_lines;
  }
  Seen search_with(std::string_view pattern, const std::filesystem::path& path,
                   std::size_t stop_after, bool by_blocks) {
    const Regex regex = std::get<Regex>(Regex::compile(pattern, {}));
    LineSearcher searcher(regex, by_blocks);
    Seen seen;
    seen.status =
        searcher.search(path, [&](std::uint64_t line, std::string_view text) -> Result<Verdict> {
          seen.lines.emplace_back(line, std::string(text));
          return seen.lines.size() >= stop_after ? Verdict::Stop : Verdict::Continue;
        });
    return seen;
  }
  using Found = std::vector<std::pair<std::uint64_t, std::string>>;
  kimbet::testing::Scratch scratch;
};

TEST_F(Lines, MatchingLinesWithTheirNumbersAndTerminators) {
  const Seen seen = search("b", "a\nab\r\nc\n\nb");
  ASSERT_TRUE(seen.status.ok());
  EXPECT_EQ(seen.lines, (Found{{2, "ab\r\n"}, {5, "b"}}));
  // The matcher sees a line without its line feed: a match never spans two lines.
  EXPECT_TRUE(search("a\\sb", "a\nb\n").lines.empty());
  EXPECT_EQ(search("^b$", "a\nb\nc").lines, (Found{{2, "b\n"}}));
  EXPECT_EQ(search("b", "b\nb\nb\n", 2).lines.size(), 2u);
  EXPECT_TRUE(search("x", "").lines.empty());
  EXPECT_TRUE(search("a\nb", "a\nb\n").lines.empty());
}

TEST_F(Lines, LineNumbersAcrossManyBuffers) {
  std::string text;
  Found expected;
  for (std::uint64_t line = 1; line <= 100'000; ++line) {
    const std::string content = line % 997 == 0 ? "a needle\n" : "hay and more hay\n";
    if (line % 997 == 0) expected.emplace_back(line, content);
    text += content;
  }
  EXPECT_EQ(search("needle", text).lines, expected);
}

TEST_F(Lines, ByteOrderMarks) {
  struct Case {
    std::string name, bytes;
    Found found;
  };
  const std::vector<Case> cases = {
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "ab\nb",
       {{1, "ab\n"}, {2, "b"}}},
      {"UTF-16LE",
       std::string("\xFF\xFE"
                   "a\0b\0\n\0\xE9\0b\0",
                   12),
       {{1, "ab\n"}, {2, "éb"}}},
      {"UTF-16BE",
       std::string("\xFE\xFF\0a\0b\0\n\xD8\x3D\xDE\0\0b", 14),
       {{1, "ab\n"}, {2, "😀b"}}},
      {"UTF-16 unpaired half",
       std::string("\xFF\xFE\x00\xD8"
                   "b\0",
                   6),
       {{1,
         "\xEF\xBF\xBD"
         "b"}}},
      {"UTF-16 odd last byte",
       std::string("\xFF\xFE"
                   "b\0x",
                   5),
       {{1, "b\xEF\xBF\xBD"}}},
      // Without a mark the first NUL ends the file.
      {"UTF-16 without a mark", std::string("b\0b\0", 4), {{1, "b"}}},
  };
  for (const Case& c : cases) {
    const Seen seen = search("b", c.bytes);
    EXPECT_TRUE(seen.status.ok()) << c.name;
    EXPECT_EQ(seen.lines, c.found) << c.name;
  }
}

TEST_F(Lines, ANulEndsTheFileKeepingWhatCameBefore) {
  const Seen seen = search("b", std::string("b\nab\0b\nb\n", 9));
  ASSERT_TRUE(seen.status.ok());
  EXPECT_EQ(seen.lines, (Found{{1, "b\n"}, {2, "ab"}}));
  // A NUL far into a file, after buffers were refilled.
  const std::string big = std::string(200'000, 'x') + "\nb\n" + std::string(1, '\0') + "b\n";
  EXPECT_EQ(search("b", big).lines, (Found{{2, "b\n"}}));
}

TEST_F(Lines, LongLinesGrowTheBufferUpTo8MiB) {
  const std::string long_line = std::string(8'388'606, 'a') + "b\n";  // 8 MiB exactly
  const Seen fits = search("b", "x\n" + long_line + "b\n");
  ASSERT_TRUE(fits.status.ok()) << fits.status.error().debug();
  ASSERT_EQ(fits.lines.size(), 2u);
  EXPECT_EQ(fits.lines[0].first, 2u);
  EXPECT_EQ(fits.lines[0].second.size(), 8'388'608u);
  EXPECT_EQ(fits.lines[1].first, 3u);
  const Seen over = search("b", "b\n" + std::string(8'388'608, 'a') + "\nb\n");
  EXPECT_FALSE(over.status.ok());
  EXPECT_EQ(over.lines, (Found{{1, "b\n"}}));
}

TEST_F(Lines, FilesThatCannotBeReadOrSearched) {
  EXPECT_FALSE(search_path("b", scratch.root() / "missing.md").status.ok());
  std::filesystem::create_directory(scratch.root() / "folder.md");
  EXPECT_FALSE(search_path("b", scratch.root() / "folder.md").status.ok());
  if (::geteuid() != 0) {
    put(scratch.root() / "locked.md", "b\n");
    ::chmod((scratch.root() / "locked.md").c_str(), 0);
    EXPECT_FALSE(search_path("b", scratch.root() / "locked.md").status.ok());
  }
  // A runaway expression fails the file instead of holding the thread.
  const Seen runaway = search("(a|aa)+$", std::string(5000, 'a') + "b\n");
  EXPECT_FALSE(runaway.status.ok());
}

// What stands where a listed Markdown file was, once the listing is old: the file is refused,
// not read or waited on.
TEST_F(Lines, WhatWasSwappedInForTheFileIsNotRead) {
  // A link to a file outside the searched folder.
  std::filesystem::create_directory(scratch.root() / "outside");
  put(scratch.root() / "outside/secret.md", "b\n");
  std::filesystem::create_symlink("outside/secret.md", scratch.root() / "link.md");
  const Seen linked = search_path("b", scratch.root() / "link.md");
  EXPECT_FALSE(linked.status.ok());
  EXPECT_TRUE(linked.lines.empty());

  // A FIFO no one writes to. Should the search wait for a writer after all, the write end is
  // opened and closed once a generous bound has passed, so that the test ends as a failure.
  const std::filesystem::path fifo = scratch.root() / "fifo.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto searched =
      std::async(std::launch::async, [&] { return search_with("b", fifo, SIZE_MAX, false); });
  if (searched.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the search waits on a FIFO";
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  EXPECT_FALSE(searched.get().status.ok());
}

}  // namespace
}  // namespace kimbet::search
