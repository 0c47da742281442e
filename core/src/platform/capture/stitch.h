#pragma once
// Pictures of whole pages however tall: a snapshot backend takes a page in stretches no
// taller than its limit, and these are pasted one after another into one canvas, which
// is allocated once and each stretch released before the next is taken.

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "platform/capture.h"
#include "platform/clipboard.h"

namespace kimbet::platform::capture {

// A whole page as RGBA pixels, with the blocks and the measured size in CSS pixels of its
// first snapshot.
struct Canvas {
  Picture picture;
  std::vector<Block> blocks;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The page laid out `width` CSS pixels wide, pictured at `scale` pixels to the CSS pixel:
// round(scale × width) pixels wide and round(scale × height) tall, at least one CSS pixel
// of height. Fails with "backend.pngTooTall" when the canvas would exceed 65,536 rows or
// 134,217,728 pixels (before any stretch but the first is taken), and with the first
// error of a snapshot or of decoding a stretch. Every snapshot is given `stop`, so a stop
// ends the stretch being taken and with it the capture. Calls the backend's end_capture()
// once before returning, whatever happened.
Result<Canvas> capture_long(Snapshot& backend, std::string_view page, std::uint32_t width,
                            float scale, std::stop_token stop = {});

// capture_long() as a PNG file; the blocks are dropped.
Result<std::string> long_png(Snapshot& backend, std::string_view page, std::uint32_t width,
                             float scale, std::stop_token stop = {});

// The pixels of a PNG file; Invalid with the decoder's text for one that does not decode.
Result<Picture> decode(std::string_view png);

// The pixels as a PNG file (8-bit RGBA, not interlaced, no row filter: a page of text on a
// plain ground deflates smallest and fastest so); Invalid with the encoder's text.
Result<std::string> encode(const Picture& picture);

}  // namespace kimbet::platform::capture
