#pragma once
// The system clipboard's pictures, behind a seam: desktop/ reads and writes the
// desktop's clipboard; the in-memory stand-in serves the headless driver and the tests.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "error/result.h"

namespace kimbet::platform {

// A picture as pixels: RGBA, 8 bits a channel, rows from the top, each 4 × width bytes
// with nothing between them.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;
  bool operator==(const Picture&) const = default;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The picture on the clipboard; none when it holds none or it cannot be read. The bytes
  // are as the clipboard gave them: they may be fewer than the sizes say.
  virtual std::optional<Picture> read_image() = 0;
  // Puts the picture on the clipboard in place of what it held. Fails with Io carrying the
  // desktop's text.
  virtual Status write_image(const Picture& picture) = 0;
};

// A clipboard in memory that counts its reads; writes fail while a refusal is set.
class MemoryClipboard final : public Clipboard {
 public:
  std::optional<Picture> read_image() override {
    std::lock_guard guard(lock_);
    ++reads_;
    return picture_;
  }
  Status write_image(const Picture& picture) override {
    std::lock_guard guard(lock_);
    if (refusal_) return error::Error::io(*refusal_);
    picture_ = picture;
    return {};
  }
  // Puts a picture (none: no picture) on the clipboard as another application would.
  void hold(std::optional<Picture> picture) {
    std::lock_guard guard(lock_);
    picture_ = std::move(picture);
  }
  void refuse_writes(std::string text) {
    std::lock_guard guard(lock_);
    refusal_ = std::move(text);
  }
  std::optional<Picture> held() const {
    std::lock_guard guard(lock_);
    return picture_;
  }
  int reads() const {
    std::lock_guard guard(lock_);
    return reads_;
  }

 private:
  mutable std::mutex lock_;
  std::optional<Picture> picture_;
  std::optional<std::string> refusal_;
  int reads_ = 0;
};

}  // namespace kimbet::platform
