#pragma once
// Handing files, folders and links to the desktop, behind a seam: platform/gio/ asks the
// file manager and the desktop's default applications, the stand-in has no desktop, the
// fake records. Nothing waits for the application that opens them.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace kimbet::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Shows the file selected in the file manager, or else opens its folder. Fails with Io
  // carrying the desktop's description when it can do neither; callers that only offer the
  // view may ignore that.
  virtual Status reveal_file(const std::filesystem::path& path) = 0;
  // Opens the folder (or file) with the desktop's default application for it; failures
  // are ignored.
  virtual void reveal(const std::filesystem::path& path) = 0;
  // Opens the file with the desktop's default application for its type. Fails with Io
  // carrying the desktop's description when none can be started.
  virtual Status open_file(const std::filesystem::path& path) = 0;
  // Opens a link that external_url accepted with the desktop's default application for it.
  // Fails with Io carrying the desktop's description when none can be started.
  virtual Status open_external(std::string_view url) = 0;
};

// The stand-in without a desktop: reveals do nothing and links cannot be opened.
class NoOpener final : public Opener {
 public:
  Status reveal_file(const std::filesystem::path&) override { return {}; }
  void reveal(const std::filesystem::path&) override {}
  Status open_file(const std::filesystem::path&) override {
    return error::Error::io("no desktop to open files with");
  }
  Status open_external(std::string_view) override {
    return error::Error::io("no desktop to open links with");
  }
};

// Records every call in order, as "reveal_file <path>", "reveal <path>", "open_file <path>"
// and "open_external <url>"; links and files marked to fail fail as the real one fails
// without a handler.
class FakeOpener final : public Opener {
 public:
  Status reveal_file(const std::filesystem::path& path) override {
    record("reveal_file " + path.string());
    return failure(path.string());
  }
  void reveal(const std::filesystem::path& path) override { record("reveal " + path.string()); }
  Status open_file(const std::filesystem::path& path) override {
    record("open_file " + path.string());
    return failure(path.string());
  }
  Status open_external(std::string_view url) override {
    record("open_external " + std::string(url));
    return failure(std::string(url));
  }
  void fail(std::string url) {
    std::lock_guard guard(lock_);
    failing_.insert(std::move(url));
  }
  std::vector<std::string> calls() const {
    std::lock_guard guard(lock_);
    return calls_;
  }

 private:
  Status failure(const std::string& target) {
    std::lock_guard guard(lock_);
    if (failing_.contains(target)) return error::Error::io("no application to open " + target);
    return {};
  }
  void record(std::string call) {
    std::lock_guard guard(lock_);
    calls_.push_back(std::move(call));
  }

  mutable std::mutex lock_;
  std::set<std::string> failing_;
  std::vector<std::string> calls_;
};

}  // namespace kimbet::platform
