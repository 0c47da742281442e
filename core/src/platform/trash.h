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

// What goes to the Trash, as the caller reached it: the folder that holds it, open as a
// descriptor, and its name there; `path` is where it stands, which the Trash records as its
// place of origin. Acting through the folder's descriptor, the Trash moves exactly the item
// the caller checked, whatever becomes of the path's folders meanwhile.
struct TrashItem {
  int folder = -1;
  std::string name;
  std::filesystem::path path;
};

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the item (a link itself, never its target) to the Trash. Fails with
  // "backend.ioFailure" (operation "ui.delete", the item's path) carrying the Trash's own
  // description.
  virtual Status trash(const TrashItem& item) = 0;
};

// A Trash that keeps nothing: it records every path it was given, and refuses the ones
// marked to fail as the real one refuses a path that does not exist.
class FakeTrash final : public Trash {
 public:
  Status trash(const TrashItem& item) override {
    std::lock_guard guard(lock_);
    if (failing_.contains(item.path))
      return error::Error::io_at("ui.delete", item.path, "no such file");
    trashed_.push_back(item.path);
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
