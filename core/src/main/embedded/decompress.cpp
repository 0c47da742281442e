/*
 * Unpacks an asset with a single decoder call over the whole input and a buffer of the recorded
 * size, then checks lengths and digest before handing the bytes out. Each failure becomes an Io
 * error that names the asset's path.
 */
#include "main/embedded/decompress.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

#include <fmt/format.h>

#include "support/sha256.h"

namespace kimbet::main::embedded {
namespace {

error::Error damaged(const Asset& asset, std::string_view what) {
  return error::Error::io(fmt::format("damaged asset {}: {}", asset.path, what));
}

}  // namespace

Result<std::string> decompress(const Asset& asset) {
  // The deleter frees the decoder on every return path.
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (decoder == nullptr) return damaged(asset, "no memory for the decoder");
  std::string bytes(asset.size, '\0');
  std::size_t available_in = asset.stored.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(asset.stored.data());
  std::size_t available_out = bytes.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(bytes.data());
  switch (BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                        &next_out, nullptr)) {
    case BROTLI_DECODER_RESULT_SUCCESS:
      break;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      return damaged(asset, "the stored bytes end early");
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
      // The buffer is full but the stream has more to give, as when 10 bytes are recorded and it
      // holds 12.
      return damaged(asset, "longer than its file");
    case BROTLI_DECODER_RESULT_ERROR:
      return damaged(asset, BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
  }
  // Success only means that the stream ended; the decoder leaves any input after it counted here.
  if (available_in != 0) return damaged(asset, "bytes follow the end of the stream");
  // Unwritten bytes would still be the zeros the buffer was filled with.
  if (available_out != 0) return damaged(asset, "shorter than its file");
  if (support::sha256_hex(bytes) != asset.sha256) return damaged(asset, "not the file's bytes");
  return bytes;
}

}  // namespace kimbet::main::embedded
