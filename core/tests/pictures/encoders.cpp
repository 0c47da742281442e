/*
 * Builds JPEG, GIF and WebP files in memory with libjpeg, giflib and libwebp, so that decoders can
 * be tested against known pixels. Pictures are rows of four bytes per pixel, top row first and
 * without padding, and every encoder here relies on that layout. Both JPEG functions go through
 * compress(), which differs for them only in the colour space. GIF and WebP failures are thrown as
 * std::runtime_error, while libjpeg's standard error handler ends the process on a fatal error.
 */
#include "pictures/encoders.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace kimbet::pictures::testing {
namespace {

// `samples` must hold width × height × 4 bytes, for RGBA and CMYK alike.
std::string compress(std::uint32_t width, std::uint32_t height, J_COLOR_SPACE space,
                     const std::string& samples) {
  jpeg_compress_struct info{};
  jpeg_error_mgr failure{};
  // Set before jpeg_create_compress, which already reports its errors through it.
  info.err = jpeg_std_error(&failure);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and may replace it as it grows; `out` and `size` are final only
  // after jpeg_finish_compress.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = space;
  // Picks the file's colour space from in_color_space, so that must be set first. CMYK input stays
  // CMYK and gets the Adobe marker. The quality comes after, as the defaults would reset it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline. At width 37, row 2 starts at byte 4 × 37 × 2 =
  // 296.
  while (info.next_scanline < height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<char*>(samples.data() + std::size_t{4} * width * info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string file(reinterpret_cast<const char*>(out), size);
  std::free(out);
  jpeg_destroy_compress(&info);
  return file;
}

// giflib's write callback: UserData is the string given to EGifOpen, and returning `count` reports
// that all bytes were written.
int append(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  return count;
}

void check(int status, const char* what) {
  if (status == GIF_ERROR) throw std::runtime_error(what);
}

}  // namespace

platform::Picture pattern(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
  platform::Picture picture{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The sums wrap at 256: with seed 0, column 16 has the red of column 0, but neighbours still
      // differ by 16. Pixel (1, 2) is 16, 32, 24, 255.
      picture.rgba.push_back(static_cast<char>(x * 16 + seed));
      picture.rgba.push_back(static_cast<char>(y * 16 + seed));
      picture.rgba.push_back(static_cast<char>((x + y) * 8 + seed));
      picture.rgba.push_back(static_cast<char>(255));
    }
  }
  return picture;
}

std::string jpeg_file(const platform::Picture& picture) {
  return compress(picture.width, picture.height, JCS_EXT_RGBA, picture.rgba);
}

// The four values are stored as given; neither this function nor libjpeg inverts them.
std::string cmyk_jpeg_file(std::uint32_t width, std::uint32_t height,
                           std::array<std::uint8_t, 4> stored) {
  std::string samples;
  for (std::uint32_t i = 0; i < width * height; ++i)
    for (const std::uint8_t value : stored) samples.push_back(static_cast<char>(value));
  return compress(width, height, JCS_CMYK, samples);
}

std::string gif_file(std::uint16_t width, std::uint16_t height,
                     const std::vector<std::array<std::uint8_t, 3>>& palette,
                     const std::vector<GifFrame>& frames) {
  std::string file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, append, &error);
  if (!gif) throw std::runtime_error("EGifOpen");
  std::vector<GifColorType> colours;
  for (const auto& [r, g, b] : palette) colours.push_back({r, g, b});
  // giflib accepts only a power of two as the colour count and gives null for others.
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  // Must come before the screen descriptor, since the file's signature is written with it.
  EGifSetGifVersion(gif, true);
  check(EGifPutScreenDesc(gif, width, height, 8, 0, map), "screen");
  for (const GifFrame& frame : frames) {
    // Tests whether an index is given, so index 0 counts as transparent too. The control block
    // applies to the image after it and must be written first.
    if (frame.transparent) {
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, *frame.transparent};
      GifByteType extension[4];
      EGifGCBToExtension(&control, extension);
      check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), "control");
    }
    check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                           nullptr),
          "frame");
    std::vector<int> rows;
    if (frame.interlaced) {
      // giflib writes rows in the order they arrive, so the four interlace passes are laid out
      // here. A height of 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < frame.height; y += step) rows.push_back(y);
    } else {
      for (int y = 0; y < frame.height; ++y) rows.push_back(y);
    }
    for (const int y : rows) {
      // A copy of the row, because EGifPutLine takes a pointer to writable pixels.
      std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                     frame.indices.begin() + (y + 1) * frame.width);
      check(EGifPutLine(gif, line.data(), frame.width), "line");
    }
  }
  GifFreeMapObject(map);
  // Closing writes the trailer, so the string is a whole file only from here on.
  check(EGifCloseFile(gif, &error), "close");
  return file;
}

std::string webp_file(const platform::Picture& picture, bool lossless) {
  std::uint8_t* out = nullptr;
  const auto* rgba = reinterpret_cast<const std::uint8_t*>(picture.rgba.data());
  const int stride = static_cast<int>(4 * picture.width);
  const int width = static_cast<int>(picture.width);
  const int height = static_cast<int>(picture.height);
  const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba, width, height, stride, &out)
                                    : WebPEncodeRGBA(rgba, width, height, stride, 90, &out);
  // Both encoders report failure as size 0.
  if (size == 0) throw std::runtime_error("WebP encoding");
  std::string file(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return file;
}

// Needs at least one frame. The first sets the canvas, and all are imported at its width and
// height, so they must share that size.
std::string animated_webp_file(const std::vector<platform::Picture>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  const int width = static_cast<int>(frames.front().width);
  const int height = static_cast<int>(frames.front().height);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const platform::Picture& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Set before the import, which otherwise converts to YUV and loses colour precision.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPPictureImportRGBA(&picture, reinterpret_cast<const std::uint8_t*>(frame.rgba.data()),
                          4 * width);
    if (!WebPAnimEncoderAdd(encoder, &picture, timestamp, &config))
      throw std::runtime_error("WebP frame");
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame closes the animation and gives the last frame its duration: two frames start at 0
  // and 100 ms and end at 200.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data)) throw std::runtime_error("WebP animation");
  std::string file(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return file;
}

std::array<std::uint8_t, 4> pixel(const platform::Picture& picture, std::uint32_t x,
                                  std::uint32_t y) {
  // At width 37, pixel (1, 2) starts at byte 4 × (2 × 37 + 1) = 300.
  const std::size_t at = 4 * (std::size_t{y} * picture.width + x);
  std::array<std::uint8_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(picture.rgba[at + i]);
  return out;
}

}  // namespace kimbet::pictures::testing
