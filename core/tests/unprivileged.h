#pragma once
// Running a piece of a test as an ordinary user. Permission bits stop nothing for root, which
// the suites often run as, so a case about a folder nobody may read runs its body in a forked
// child that has dropped to the user "nobody" first.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kimbet::testing {

inline constexpr uid_t kNobody = 65534;

// Hands `path` and everything below it to "nobody" when the suite runs as root, so that the
// child of `as_unprivileged` can work there; does nothing otherwise.
inline void give_to_nobody(const std::filesystem::path& path) {
  if (::geteuid() != 0) return;
  (void)::lchown(path.c_str(), kNobody, kNobody);
  std::error_code failed;
  for (std::filesystem::recursive_directory_iterator it(path, failed), end; !failed && it != end;
       it.increment(failed))
    (void)::lchown(it->path().c_str(), kNobody, kNobody);
}

// Runs `body` in a forked child as "nobody" (as the caller's own user when that is not root)
// and answers what it answered: an empty text for success, else what went wrong. The child's
// own failure to drop its rights or to report is answered as such.
inline std::string as_unprivileged(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(report[0]);
    std::string said;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0))
      said = "could not become nobody";
    else
      said = body();
    if (said.empty()) said = "\n";  // an empty report is a child that died before it said anything
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (said.empty())
    return "the child ended without a report (status " + std::to_string(status) + ")";
  return said == "\n" ? std::string() : said;
}

}  // namespace kimbet::testing
