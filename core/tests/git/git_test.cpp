/*
 * Exercises read_pipe and git() from the outside. The pipe tests feed a descriptor from a second
 * thread or hand over a folder; the Runner tests put a shell script named git first on PATH, so
 * that the test chooses output, delay and exit status. PATH belongs to the whole process, so the
 * fixture saves it and puts it back around each test. The last test writes no script and runs the
 * installed git on a fresh repository.
 */
#include "git/git.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "filesystem/scratch.h"
#include "print_error.h"

namespace kimbet::git {
namespace {

// Bytes written into a pipe by another thread while read_pipe drains it.
Result<std::string> through_pipe(std::size_t count) {
  ::signal(SIGPIPE, SIG_IGN);  // the writer outlives a reader that stopped at the limit
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  // A pipe buffers far less than kOutputLimit, so writing everything before read_pipe starts would
  // block for ever.
  std::thread writer([fd = ends[1], count] {
    const std::string piece(100'000, 'x');
    for (std::size_t left = count; left > 0;) {
      const ssize_t wrote = ::write(fd, piece.data(), std::min(left, piece.size()));
      // Once the reading end is closed, write returns -1 since SIGPIPE is ignored; leaving the
      // loop lets the join below return.
      if (wrote <= 0) break;
      left -= static_cast<std::size_t>(wrote);
    }
    ::close(fd);
  });
  // The writer closes its own end before the join, which is what gives read_pipe its end of file.
  auto bytes = read_pipe(ends[0]);
  writer.join();
  return bytes;
}

TEST(ReadPipe, ReadsToTheEndOrOneBytePastTheLimit) {
  EXPECT_EQ(through_pipe(0)->size(), 0u);
  EXPECT_EQ(through_pipe(kOutputLimit)->size(), kOutputLimit);
  EXPECT_EQ(through_pipe(kOutputLimit + 1)->size(), kOutputLimit + 1);
  EXPECT_EQ(through_pipe(kOutputLimit + 300'000)->size(), kOutputLimit + 1);
}

TEST(ReadPipe, ClosesTheDescriptorAlsoWhenAReadFails) {
  testing::Scratch scratch;
  const int folder = ::open(scratch.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const auto failed = read_pipe(folder);  // reading a folder fails with EISDIR
  EXPECT_EQ(failed.error(), error::Error::from_errno(EISDIR));
  // fcntl fails on a closed descriptor. No other descriptor may be opened in between, as it could
  // take the same number.
  EXPECT_EQ(::fcntl(folder, F_GETFD), -1);
}

// Runs with a `git` of the test's own making first on the search path.
class Runner : public ::testing::Test {
 protected:
  Runner() : saved_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {}
  ~Runner() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // The saved path stays behind the script's folder so that head and sleep are still found.
  // Starting from saved_path_ each time keeps a second call from piling up folders.
  void fake_git(const std::string& script) {
    const auto bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    testing::put(bin / "git", "#!/bin/sh\n" + script + "\n");
    ::chmod((bin / "git").c_str(), 0755);
    ::setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
  }
  // Three outcomes: an error, an empty optional when there is no git to run, or an Output whose
  // success reflects the exit status.
  Result<std::optional<Output>> run(std::vector<std::string_view> arguments = {
                                        "status", "--porcelain=v1", "--"}) {
    return git(scratch.root(), arguments);
  }

  testing::Scratch scratch;
  std::string saved_path_;
};

TEST_F(Runner, PassesTheFixedArgumentsAndSettings) {
  fake_git(
      R"(printf '%s|' "$@"; printf '%s %s|' "$GIT_OPTIONAL_LOCKS" "$GIT_TERMINAL_PROMPT"; pwd; echo noise >&2; exit 3)");
  ::setenv("GIT_TERMINAL_PROMPT", "1", 1);
  // The variable is 1 in the test's own environment here, so the 0 expected below shows that git()
  // overrides an inherited value.
  const auto output = run();
  ::unsetenv("GIT_TERMINAL_PROMPT");
  ASSERT_TRUE(output.ok()) << output.error().debug();
  ASSERT_TRUE(output->has_value());
  EXPECT_FALSE((*output)->success);
  EXPECT_EQ((*output)->text,
            "--no-pager|--literal-pathspecs|-c|core.fsmonitor=false|status|--porcelain=v1|--|0 0|" +
                std::filesystem::canonical(scratch.root()).string() + "\n");
}

TEST_F(Runner, AcceptsTwentyMebibytesAndNotOneByteMore) {
  fake_git("head -c 20971520 /dev/zero");
  const auto exact = run();
  ASSERT_TRUE(exact.ok()) << exact.error().debug();
  EXPECT_TRUE((*exact)->success);
  EXPECT_EQ((*exact)->text.size(), kOutputLimit);
  fake_git("head -c 20971521 /dev/zero");
  EXPECT_EQ(
      run().error(),
      error::Error(
          messages::Message("backend.limit").value("subject", "Git").value("limit", "20 MiB")));
}

TEST_F(Runner, DecodesOutputLossily) {
  // Octal 351 is the byte E9, which opens a three-byte UTF-8 sequence that never continues, so it
  // becomes one replacement character.
  fake_git(R"(printf 'caf\351')");
  EXPECT_EQ((*run())->text, "caf\uFFFD");
}

TEST_F(Runner, MissingGitIsNone) {
  ::setenv("PATH", (scratch / "nowhere").c_str(), 1);
  const auto output = run();
  ASSERT_TRUE(output.ok());
  EXPECT_FALSE(output->has_value());
}

TEST_F(Runner, ARunPastFiveSecondsIsKilled) {
  // With exec the sleep takes the shell's place, so killing the started process leaves no child
  // holding the output pipe open.
  fake_git("exec sleep 30");
  EXPECT_EQ(run().error(),
            error::Error(messages::Message("backend.timedOut").value("subject", "Git")));
}

TEST_F(Runner, TalksToTheRealGit) {
  if (saved_path_.empty()) GTEST_SKIP();
  std::filesystem::create_directory(scratch / "repo");
  ASSERT_EQ(std::system(("git init -q " + (scratch / "repo").string()).c_str()), 0);
  std::filesystem::create_directory(scratch / "repo/sub");
  const std::string_view arguments[] = {"rev-parse", "--show-toplevel", "--show-prefix"};
  const auto output = git(scratch / "repo/sub", arguments);
  ASSERT_TRUE(output.ok() && output->has_value());
  EXPECT_TRUE((*output)->success);
  // Git prints the top folder with symbolic links resolved, hence canonical.
  EXPECT_EQ((*output)->text, std::filesystem::canonical(scratch / "repo").string() + "\nsub/\n");
}

}  // namespace
}  // namespace kimbet::git
