#pragma once
// The process's umask set for one case, and the one before put back after it.

#include <sys/stat.h>

namespace kimbet::testing {

class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t before_;
};

}  // namespace kimbet::testing
