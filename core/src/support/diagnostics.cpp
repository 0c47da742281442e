/*
 * Writes diagnostic lines straight to the standard error descriptor, giving up quietly on errors,
 * and installs the handler that turns SIGPIPE into such an error.
 */
#include "support/diagnostics.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kimbet::support {

void diagnose(std::string_view line) noexcept {
  char feed = '\n';
  iovec pieces[] = {{const_cast<char*>(line.data()), line.size()}, {&feed, 1}};
  iovec* next = pieces;
  int left = 2;
  while (left > 0) {
    const ssize_t wrote = ::writev(STDERR_FILENO, next, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    // A short write (a signal, a nearly full pipe) goes on where it stopped.
    auto done = static_cast<std::size_t>(wrote);
    // Steps over finished pieces: after 4 of 10 bytes the line resumes at byte 4, after 10 the
    // line feed remains. An empty line is passed at once.
    for (; left > 0 && done >= next->iov_len; ++next, --left) done -= next->iov_len;
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
}

void survive_broken_pipes() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace kimbet::support
