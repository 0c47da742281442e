#include "png/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace kimbet::png {
namespace {

// What libpng's callbacks reach through their pointers: the bytes read or written and the
// first failure's text. libpng reports failures by a long jump back into the function that
// called it, so every object with a destructor lives here, outside the jumping frame.
struct Io {
  std::string_view source;
  std::size_t at = 0;
  std::string output;
  std::string failure;
};

[[noreturn]] void fail(png_structp png, png_const_charp text) {
  auto* io = static_cast<Io*>(png_get_error_ptr(png));
  io->failure = text;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep into, png_size_t count) {
  auto* io = static_cast<Io*>(png_get_io_ptr(png));
  if (io->source.size() - io->at < count) png_error(png, "unexpected end of the PNG data");
  std::memcpy(into, io->source.data() + io->at, count);
  io->at += count;
}

void write_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  static_cast<Io*>(png_get_io_ptr(png))->output.append(reinterpret_cast<const char*>(bytes), count);
}

void flush(png_structp) {}

// One decoding: the structures, the bytes and, once decoded, the pixels.
struct Reading {
  Io io;
  png_structp png = nullptr;
  png_infop info = nullptr;
  platform::Picture picture;
  std::vector<png_bytep> rows;

  explicit Reading(std::string_view file) {
    io.source = file;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, fail, ignore_warning);
    if (png) info = png_create_info_struct(png);
    if (info) png_set_read_fn(png, &io, read_bytes);
  }
  ~Reading() { png_destroy_read_struct(&png, &info, nullptr); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  error::Error error() const {
    return error::Error::invalid(io.failure.empty() ? "the PNG decoder could not start"
                                                    : io.failure);
  }
};

// The steps that may jump; false on failure, with the text in `reading.io`.
bool read_header(Reading& reading) {
  if (!reading.info) return false;
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_read_info(reading.png, reading.info);
  return true;
}

bool read_pixels(Reading& reading) {
  png_structp png = reading.png;
  png_infop info = reading.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  platform::Picture& picture = reading.picture;
  picture.width = png_get_image_width(png, info);
  picture.height = png_get_image_height(png, info);
  const std::size_t stride = std::size_t{4} * picture.width;
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");
  picture.rgba.resize(stride * picture.height);
  reading.rows.resize(picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    reading.rows[y] = reinterpret_cast<png_bytep>(picture.rgba.data() + y * stride);
  png_read_image(png, reading.rows.data());
  png_read_end(png, nullptr);
  return true;
}

struct Writing {
  Io io;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;

  Writing() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, fail, ignore_warning);
    if (png) info = png_create_info_struct(png);
    if (info) png_set_write_fn(png, &io, write_bytes, flush);
  }
  ~Writing() { png_destroy_write_struct(&png, &info); }
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
};

bool write_rows(Writing& writing, const Rows& rows, Filters filters) {
  png_structp png = writing.png;
  png_infop info = writing.info;
  if (!info) return false;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, rows.width, rows.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 filters == Filters::Sub ? PNG_FILTER_SUB : PNG_ALL_FILTERS);
  png_write_info(png, info);
  png_write_image(png, writing.rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Result<Size> header(std::string_view file) {
  // The signature, then the header chunk: its length (13), its type, width and height.
  constexpr std::string_view kStart("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  if (file.size() < 24 || !file.starts_with(kStart))
    return error::Error::invalid("not a PNG file: no header chunk");
  const auto number = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
  };
  const Size size{number(16), number(20)};
  if (size.width == 0 || size.height == 0 || size.width > PNG_UINT_31_MAX ||
      size.height > PNG_UINT_31_MAX)
    return error::Error::invalid("invalid image size in the PNG header");
  return size;
}

Result<platform::Picture> decode(std::string_view file) {
  Reading reading(file);
  if (!read_header(reading) || !read_pixels(reading)) return reading.error();
  return std::move(reading.picture);
}

Result<std::string> encode(const platform::Picture& picture, Filters filters) {
  const std::size_t stride = std::size_t{4} * picture.width;
  if (picture.rgba.size() < stride * picture.height)
    return error::Error::invalid("the pixels do not cover the picture");
  return encode(Rows{picture.width, picture.height, picture.rgba.data(), stride}, filters);
}

Result<std::string> encode(const Rows& rows, Filters filters) {
  Writing writing;
  writing.rows.resize(rows.height);
  for (std::uint32_t y = 0; y < rows.height; ++y)
    writing.rows[y] = reinterpret_cast<png_bytep>(const_cast<char*>(rows.first + y * rows.stride));
  if (!write_rows(writing, rows, filters))
    return error::Error::invalid(writing.io.failure.empty() ? "the PNG encoder could not start"
                                                            : writing.io.failure);
  return std::move(writing.io.output);
}

}  // namespace kimbet::png
