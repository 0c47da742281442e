#pragma once
// Pictures of HTML pages, behind a seam: one snapshot loads a page at a width and takes a
// PNG picture of all of it or of one vertical stretch, at a scale, and tells where the
// page's top-level blocks lie. platform/webkit/ takes them in an offscreen web view; without
// a desktop, `Unavailable` refuses every one. platform/capture/ stitches tall pages from
// stretches.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace kimbet::platform::capture {

// A stretch of a page in CSS pixels. The web view's pictures always span the page's full
// width, so only y and height choose what is taken.
struct Clip {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One top-level block of the page, in CSS pixels from the top of the page. Level is 1 to 6
// for a heading of that level, 0 for anything else.
struct Block {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  std::uint8_t level = 0;
  bool operator==(const Block&) const = default;
};

// One snapshot: the PNG file, the page's blocks and its measured size in CSS pixels.
struct Shot {
  std::string png;
  std::vector<Block> blocks;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Snapshot {
 public:
  virtual ~Snapshot() = default;
  // A picture of the page laid out `width` CSS pixels wide, `scale` pixels to the CSS pixel:
  // of the stretch `clip`, or of the whole page without one. Blocks the calling thread
  // until the picture is taken; on the desktop's main thread, where it would wait for
  // itself, it fails with Invalid at once. A stop requested of `stop`, before or during the
  // call, ends this snapshot alone with "backend.cancelled".
  virtual Result<Shot> snapshot(std::string_view page, std::uint32_t width,
                                std::optional<Clip> clip, float scale,
                                std::stop_token stop = {}) = 0;
  // The tallest picture, in pixels, that one snapshot takes.
  virtual std::uint32_t max_height() const { return 8192; }
  // Called once when a series of snapshots of one page has ended, however it ended.
  virtual void end_capture() {}
  // Ends every snapshot running now, on any thread: each returns "backend.cancelled".
  virtual void cancel() {}
};

// Without a desktop: every snapshot fails with "backend.pdfDesktop".
class Unavailable final : public Snapshot {
 public:
  Result<Shot> snapshot(std::string_view, std::uint32_t, std::optional<Clip>, float,
                        std::stop_token = {}) override {
    return messages::Message("backend.pdfDesktop");
  }
};

// The backend that serves snapshots now: `Unavailable` until the desktop installs its own.
// A backend taken with get() stays usable after a later set().
class Capture {
 public:
  std::shared_ptr<Snapshot> get() const {
    std::shared_lock reading(lock_);
    return backend_;
  }
  void set(std::shared_ptr<Snapshot> backend) {
    std::unique_lock writing(lock_);
    backend_ = std::move(backend);
  }

 private:
  mutable std::shared_mutex lock_;
  std::shared_ptr<Snapshot> backend_ = std::make_shared<Unavailable>();
};

}  // namespace kimbet::platform::capture
