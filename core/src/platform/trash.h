#pragma once
// The desktop's Trash, behind a seam: the engine moves files there through the Trash of its
// `platform::Services` (the freedesktop Trash in platform/gio/, a recording fake in tests).

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "error/result.h"

namespace kimbet::platform {

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the path to the Trash. Fails with "backend.ioFailure" (operation "ui.delete")
  // carrying the Trash's own description.
  virtual Status trash(const std::filesystem::path& path) = 0;
};

// A Trash that keeps nothing: it records every path it was given, and refuses the ones
// marked to fail as the real one refuses a path that does not exist.
class FakeTrash final : public Trash {
 public:
  Status trash(const std::filesystem::path& path) override {
    std::lock_guard guard(lock_);
    if (failing_.contains(path)) return error::Error::io_at("ui.delete", path, "no such file");
    trashed_.push_back(path);
    return {};
  }
  // Makes every later trash of this path fail.
  void fail(std::filesystem::path path) {
    std::lock_guard guard(lock_);
    failing_.insert(std::move(path));
  }
  // The paths trashed, in order.
  std::vector<std::filesystem::path> trashed() const {
    std::lock_guard guard(lock_);
    return trashed_;
  }

 private:
  mutable std::mutex lock_;
  std::set<std::filesystem::path> failing_;
  std::vector<std::filesystem::path> trashed_;
};

}  // namespace kimbet::platform
