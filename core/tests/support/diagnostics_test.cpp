// Diagnostic lines: written whole, and lost without a word (no exception, no signal) on a
// standard error that is full or a pipe nobody reads.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/diagnostics.h"

namespace kimbet::support {
namespace {

// Points standard error at `fd` until destroyed; the caller's standard error is put back.
class ErrorTo {
 public:
  explicit ErrorTo(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~ErrorTo() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  ErrorTo(const ErrorTo&) = delete;
  ErrorTo& operator=(const ErrorTo&) = delete;

 private:
  int saved_;
};

std::string drain(int fd) {
  std::string read;
  char piece[4096];
  for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) > 0;)
    read.append(piece, static_cast<std::size_t>(got));
  return read;
}

TEST(Diagnose, WritesEachLineWithItsLineFeed) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    const ErrorTo error(ends[1]);
    diagnose("Save conflict on reconciling");
    diagnose("History: {} ({})", "no such table", 3);
    diagnose("{} braces", "{}");
  }
  ::close(ends[1]);
  EXPECT_EQ(drain(ends[0]),
            "Save conflict on reconciling\nHistory: no such table (3)\n{} braces\n");
  ::close(ends[0]);
}

// Each line is one write: lines of threads writing at once never mix.
TEST(Diagnose, LinesOfThreadsStayWhole) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string read;
  std::thread reader([&] { read = drain(ends[0]); });
  {
    const ErrorTo error(ends[1]);
    std::vector<std::thread> writers;
    for (char letter = 'a'; letter < 'i'; ++letter)
      writers.emplace_back([letter] {
        for (int i = 0; i < 500; ++i) diagnose(std::string(100, letter));
      });
    for (std::thread& writer : writers) writer.join();
  }
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  std::vector<std::string> lines;
  for (std::size_t at = 0, feed; (feed = read.find('\n', at)) != std::string::npos; at = feed + 1)
    lines.push_back(read.substr(at, feed - at));
  ASSERT_EQ(lines.size(), 8u * 500u);
  for (const std::string& line : lines) ASSERT_EQ(line, std::string(100, line[0]));
}

TEST(Diagnose, AFullStandardErrorLosesTheLineAlone) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    const ErrorTo error(full);
    EXPECT_NO_THROW(diagnose("History: {}", "lost"));
    EXPECT_NO_THROW(diagnose("lost as well"));
  }
  ::close(full);
}

// In a child of its own: the signal's disposition is the process's.
TEST(Diagnose, APipeNobodyReadsEndsNothing) {
  EXPECT_EXIT(
      {
        survive_broken_pipes();
        int ends[2];
        if (::pipe(ends) != 0) std::_Exit(2);
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        diagnose("Save conflict on reconciling");
        diagnose("History: {}", "lost");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Caught rather than ignored: a program started afterwards still ends on the signal.
TEST(Diagnose, ProgramsStartedLaterKeepTheDefault) {
  EXPECT_EXIT(
      {
        survive_broken_pipes();
        const int status = std::system("kill -s PIPE $$");
        std::_Exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kimbet::support
