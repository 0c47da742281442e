// JPEG pictures through libjpeg, which reports failures by a long jump back into the
// function that called it: every object with a destructor lives outside the jumping frame.

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "pictures/decoders.h"

namespace kimbet::pictures::decoders {
namespace {

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string text;
};

[[noreturn]] void fail(j_common_ptr info) {
  auto* failure = reinterpret_cast<Failure*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  failure->text = text;
  std::longjmp(failure->jump, 1);
}

// Warnings (a premature end of the data among them) leave the picture as decoded so far.
void ignore(j_common_ptr, int) {}

struct Reading {
  jpeg_decompress_struct info{};
  Failure failure;
  platform::Picture picture;
  bool cmyk = false;
  bool inverted = false;  // CMYK stored with its channels inverted, as Adobe writes it

  Reading() {
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = fail;
    failure.manager.emit_message = ignore;
  }
  ~Reading() { jpeg_destroy_decompress(&info); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

// The steps that may jump: false on failure, with the text in `reading.failure`.
bool read(Reading& reading, std::string_view bytes, Size size) {
  jpeg_decompress_struct& info = reading.info;
  if (setjmp(reading.failure.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  if (info.image_width != size.width || info.image_height != size.height) {
    reading.failure.text = size_mismatch().text();
    return false;
  }
  reading.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  reading.inverted = reading.cmyk && info.saw_Adobe_marker;
  info.out_color_space = reading.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  platform::Picture& picture = reading.picture;
  picture.width = info.output_width;
  picture.height = info.output_height;
  const std::size_t stride = std::size_t{4} * picture.width;
  picture.rgba.resize(stride * picture.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.rgba.data() + stride * info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

// Each CMYK pixel as RGB (ink taken away from white), opaque.
void cmyk_to_rgba(platform::Picture& picture, bool inverted) {
  for (std::size_t at = 0; at + 4 <= picture.rgba.size(); at += 4) {
    unsigned channel[4];
    for (int i = 0; i < 4; ++i) {
      const unsigned value = static_cast<unsigned char>(picture.rgba[at + i]);
      channel[i] = inverted ? value : 255 - value;
    }
    for (int i = 0; i < 3; ++i)
      picture.rgba[at + i] = static_cast<char>(channel[i] * channel[3] / 255);
    picture.rgba[at + 3] = static_cast<char>(255);
  }
}

}  // namespace

Result<platform::Picture> jpeg(std::string_view bytes, Size size) {
  Reading reading;
  if (!read(reading, bytes, size)) return error::Error::invalid(reading.failure.text);
  if (reading.cmyk) cmyk_to_rgba(reading.picture, reading.inverted);
  return std::move(reading.picture);
}

}  // namespace kimbet::pictures::decoders
