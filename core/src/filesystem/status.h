#pragma once
// Status reading, for the file operations of this module and for every other module that
// examines a path, and descriptor ownership.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "error/result.h"
#include "filesystem/stamp.h"

namespace kimbet::filesystem {

// The status of `path`, links followed. Fails with Io.
Result<struct stat> status_of(const std::filesystem::path& path);

// The same, refusing anything but a regular file ("backend.invalid", subject
// "backend.path"): opening a FIFO would block and a device would never end.
Result<struct stat> regular_status_of(const std::filesystem::path& path);

// The stamp that a status describes.
Stamp stamp_of(const struct stat& status);

// Owns one open file descriptor (-1 for none) and closes it when dropped.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { reset(); }

  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace kimbet::filesystem
