#pragma once
// The image and resource commands of the pages: images live in a table of resources, each
// named by a number (its "rid") until the page closes it.
//
//   image|new {rgba: [bytes], width, height} -> rid   (rgba holds width x height x 4 bytes)
//   image|from_bytes {bytes: [bytes]} -> rid          (PNG, JPEG and what else the
//   image|from_path {path} -> rid                      desktop decodes)
//   image|rgba {rid} -> [bytes]
//   image|size {rid} -> {width, height}
//   resources|close {rid} -> null
//
// An unknown rid is refused with "resource id <rid> not found"; bytes that do not decode,
// with the decoder's text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "main/router.h"

namespace kimbet::main {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;  // rows top first, 4 bytes a pixel
};

// The desktop's image decoding: from encoded bytes, or from a file.
struct ImageDecoder {
  std::function<Result<Image>(std::string_view bytes)> bytes;
  std::function<Result<Image>(const std::string& path)> file;
};

void add_image_commands(Router& router, ImageDecoder decoder);

}  // namespace kimbet::main
