#pragma once
// PNG files of every colour type and depth, written by libpng for the tests, and a file
// cut after its header.

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kimbet::png::testing {

struct Layout {
  Layout(std::uint32_t width, std::uint32_t height, int colour, int depth,
         std::vector<png_color> palette = {}, std::vector<png_byte> transparency = {},
         bool header_only = false)
      : width(width),
        height(height),
        colour(colour),
        depth(depth),
        palette(std::move(palette)),
        transparency(std::move(transparency)),
        header_only(header_only) {}

  std::uint32_t width;
  std::uint32_t height;
  int colour;
  int depth;
  std::vector<png_color> palette;
  std::vector<png_byte> transparency;  // palette alpha
  bool header_only;                    // stop after the header: a truncated file
};

inline std::string write_file(const Layout& layout, const std::string& rows) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, png_size_t count) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(bytes), count);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colour,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty())
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  if (!layout.transparency.empty())
    png_set_tRNS(png, info, layout.transparency.data(),
                 static_cast<int>(layout.transparency.size()), nullptr);
  png_write_info(png, info);
  if (!layout.header_only) {
    const std::size_t stride = rows.size() / layout.height;
    for (std::uint32_t y = 0; y < layout.height; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(rows.data() + y * stride));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kimbet::png::testing
