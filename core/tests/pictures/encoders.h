#pragma once
// Real picture files for the tests, made with the formats' own encoders.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace kimbet::pictures::testing {

// An opaque picture whose every pixel differs from its neighbours, varied by `seed`.
platform::Picture pattern(std::uint32_t width, std::uint32_t height, std::uint8_t seed = 0);

// Baseline JPEG of the picture's colour (alpha left out), quality 95.
std::string jpeg_file(const platform::Picture& picture);

// A CMYK JPEG whose every pixel stores these four values, with the Adobe marker that tells
// readers the values are inverted.
std::string cmyk_jpeg_file(std::uint32_t width, std::uint32_t height,
                           std::array<std::uint8_t, 4> stored);

struct GifFrame {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool interlaced = false;
  std::optional<std::uint8_t> transparent = std::nullopt;
  std::vector<std::uint8_t> indices;  // row by row, top first
};

// A GIF89a of that logical screen, global palette (2, 4, ... 256 colours) and frames.
std::string gif_file(std::uint16_t width, std::uint16_t height,
                     const std::vector<std::array<std::uint8_t, 3>>& palette,
                     const std::vector<GifFrame>& frames);

// A still WebP: lossless (a "VP8L" chunk) or lossy ("VP8 ").
std::string webp_file(const platform::Picture& picture, bool lossless);

// An animated, lossless WebP ("VP8X" first) showing the frames in turn.
std::string animated_webp_file(const std::vector<platform::Picture>& frames);

// The pixel at (x, y) as its four channels.
std::array<std::uint8_t, 4> pixel(const platform::Picture& picture, std::uint32_t x,
                                  std::uint32_t y);

}  // namespace kimbet::pictures::testing
