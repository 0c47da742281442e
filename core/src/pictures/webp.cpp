// WebP pictures through libwebp: a still picture decoded into our own buffer, an animation
// through the demuxer, which composes its first frame on the canvas.

#include <cstring>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include "pictures/decoders.h"

namespace kimbet::pictures::decoders {
namespace {

// Statuses without a case of their own, such as a suspended or aborted decode, share the general
// text.
std::string status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "WebP decoder out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "WebP decoder given invalid parameters";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "WebP bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "WebP feature not supported";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "WebP data cut short";
    default:
      return "WebP decoding failed";
  }
}

// Lets unique_ptr free the decoder on every return path of first_frame.
struct DeleteAnimation {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

Result<platform::Picture> first_frame(const WebPData& data, Size size) {
  WebPAnimDecoderOptions options;
  // The initialiser fails when the library's ABI does not match the headers compiled against.
  if (!WebPAnimDecoderOptionsInit(&options))
    return error::Error::invalid(status_text(VP8_STATUS_INVALID_PARAM));
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, DeleteAnimation> decoder(
      WebPAnimDecoderNew(&data, &options));
  if (!decoder) return error::Error::invalid("WebP animation does not read");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
    return error::Error::invalid("WebP animation does not read");
  // The copy below takes its length from `size`, so the canvas must be exactly that large or the
  // read would run past it.
  if (info.canvas_width != size.width || info.canvas_height != size.height) return size_mismatch();
  // The decoder owns this buffer and frees it on deletion, so the pixels are copied into the
  // picture while the decoder is still alive.
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
    return error::Error::invalid("WebP animation frame does not decode");
  platform::Picture picture{size.width, size.height, {}};
  picture.rgba.assign(reinterpret_cast<const char*>(canvas),
                      std::size_t{4} * size.width * size.height);
  return picture;
}

}  // namespace

Result<platform::Picture> webp(std::string_view bytes, Size size) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    return error::Error::invalid(status_text(VP8_STATUS_INVALID_PARAM));
  const VP8StatusCode features = WebPGetFeatures(data, bytes.size(), &config.input);
  if (features != VP8_STATUS_OK) return error::Error::invalid(status_text(features));
  // WebPDecode handles still pictures only. This branch leaves before the output buffer is set up,
  // so it has nothing to release.
  if (config.input.has_animation) return first_frame(WebPData{data, bytes.size()}, size);
  if (static_cast<std::uint32_t>(config.input.width) != size.width ||
      static_cast<std::uint32_t>(config.input.height) != size.height)
    return size_mismatch();

  platform::Picture picture{size.width, size.height, {}};
  picture.rgba.resize(std::size_t{4} * size.width * size.height);
  config.output.colorspace = MODE_RGBA;
  // libwebp writes straight into the picture's string, which must therefore be sized beforehand
  // and not be resized until WebPDecode returns.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(picture.rgba.data());
  // The stride is in bytes, not pixels: a row 100 pixels wide takes 400. Together with the buffer
  // size below, it lets libwebp reject a buffer too small for the picture.
  config.output.u.RGBA.stride = static_cast<int>(4 * size.width);
  config.output.u.RGBA.size = picture.rgba.size();
  const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
  // Runs before the status is checked, so success and failure both pass through it. Because the
  // memory is marked external, the picture's pixels are left alone.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return error::Error::invalid(status_text(status));
  return picture;
}

}  // namespace kimbet::pictures::decoders
