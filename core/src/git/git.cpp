#include "git/git.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "support/utf8.h"

extern char** environ;

namespace kimbet::git {
namespace {

// A pipe as large as an unprivileged process may ask for: large outputs pass in a sixteenth
// of the wake-ups a default pipe needs, which on a busy machine decides whether 20 MiB
// arrive within the time limit.
constexpr int kPipeSize = 1 << 20;
constexpr std::size_t kReadPiece = 65'536;
constexpr auto kTimeLimit = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr std::string_view kFixed[] = {"--no-pager", "--literal-pathspecs", "-c",
                                       "core.fsmonitor=false"};
constexpr std::string_view kSettings[] = {"GIT_OPTIONAL_LOCKS=0", "GIT_TERMINAL_PROMPT=0"};

messages::Message about_git(std::string key) {
  return messages::Message(std::move(key)).value("subject", "Git");
}

// The application's environment with our settings in place of any it had.
std::vector<std::string> environment(std::span<const std::string> extra) {
  std::vector<std::string> settings(std::begin(kSettings), std::end(kSettings));
  settings.insert(settings.end(), extra.begin(), extra.end());
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    bool replaced = false;
    for (const std::string& setting : settings)
      replaced |= text.starts_with(std::string_view(setting).substr(0, setting.find('=') + 1));
    if (!replaced) out.emplace_back(text);
  }
  out.insert(out.end(), settings.begin(), settings.end());
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

struct Spawned {
  pid_t pid;
  int output;  // read end of the child's standard output
};

// Starts git; none when it is not on the search path.
Result<std::optional<Spawned>> spawn(const std::filesystem::path& folder,
                                     std::span<const std::string_view> arguments,
                                     std::span<const std::string> settings) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return error::Error::from_errno(errno);
  (void)::fcntl(pipe_ends[0], F_SETPIPE_SZ, kPipeSize);  // a smaller pipe only reads slower
  std::vector<std::string> argv{"git"};
  for (const auto fixed : kFixed) argv.emplace_back(fixed);
  for (const auto argument : arguments) argv.emplace_back(argument);
  std::vector<std::string> env = environment(settings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int failure =
      ::posix_spawnp(&pid, "git", &actions, nullptr, pointers(argv).data(), pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (failure != 0) {
    ::close(pipe_ends[0]);
    if (failure == ENOENT) return std::optional<Spawned>();
    return error::Error::from_errno(failure);
  }
  return std::optional<Spawned>(Spawned{pid, pipe_ends[0]});
}

// Exit status of the child once it has ended, polling every kPollStep; none after
// kTimeLimit from `start`.
std::optional<int> wait_for(pid_t pid, std::chrono::steady_clock::time_point start) {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return status;
    if (std::chrono::steady_clock::now() - start > kTimeLimit) return std::nullopt;
    std::this_thread::sleep_for(kPollStep);
  }
}

}  // namespace

Result<std::string> read_pipe(int fd) {
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string bytes;
  const std::size_t limit = kOutputLimit + 1;
  while (bytes.size() < limit) {
    const std::size_t at = bytes.size();
    const std::size_t want = std::min(kReadPiece, limit - at);
    bytes.resize(at + want);
    const ssize_t got = ::read(fd, bytes.data() + at, want);
    if (got < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (got < 0) return error::Error::from_errno(errno);
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

Result<std::optional<Output>> git(const std::filesystem::path& folder,
                                  std::span<const std::string_view> arguments,
                                  std::span<const std::string> settings) {
  const auto start = std::chrono::steady_clock::now();
  const auto spawned = KIMBET_TRY(spawn(folder, arguments, settings));
  if (!spawned) return std::optional<Output>();

  // The reader owns the pipe from here on; anything thrown there (memory) is a breakdown.
  std::packaged_task<Result<std::string>(int)> task(read_pipe);
  std::future<Result<std::string>> read = task.get_future();
  std::thread reader(std::move(task), spawned->output);

  const auto status = wait_for(spawned->pid, start);
  if (!status) {
    ::kill(spawned->pid, SIGKILL);
    while (::waitpid(spawned->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    reader.detach();  // it ends by itself once the pipe closes
    return about_git("backend.timedOut");
  }
  reader.join();
  std::string bytes;
  try {
    bytes = KIMBET_TRY(read.get());
  } catch (...) {
    return about_git("backend.readFailed");
  }
  if (bytes.size() > kOutputLimit) return about_git("backend.limit").value("limit", "20 MiB");
  return std::optional<Output>(
      Output{WIFEXITED(*status) && WEXITSTATUS(*status) == 0, support::utf8::lossy(bytes)});
}

}  // namespace kimbet::git
