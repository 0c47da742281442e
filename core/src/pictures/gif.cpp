// The first frame of a GIF through giflib, read record by record so that the frames after
// it are never decoded.

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "pictures/decoders.h"

namespace kimbet::pictures::decoders {
namespace {

// The input and the read position that giflib's callback advances. `at` never passes the end of
// `bytes`, which keeps the subtraction in `read_bytes` from wrapping.
struct Source {
  std::string_view bytes;
  std::size_t at = 0;
};

int read_bytes(GifFileType* file, GifByteType* into, int count) {
  auto* source = static_cast<Source*>(file->UserData);
  const std::size_t wanted = count < 0 ? 0 : static_cast<std::size_t>(count);
  // Near the end of the input this hands over fewer bytes than asked for, and then 0; giflib takes
  // the short count as a read error.
  const std::size_t got = std::min(wanted, source->bytes.size() - source->at);
  std::memcpy(into, source->bytes.data() + source->at, got);
  source->at += got;
  return static_cast<int>(got);
}

struct Close {
  void operator()(GifFileType* file) const {
    int ignored = 0;
    DGifCloseFile(file, &ignored);
  }
};

error::Error failure(int code) {
  // giflib answers null for a code it does not know, so a fixed text stands in.
  const char* text = GifErrorString(code);
  return error::Error::invalid(text ? text : "the GIF decoder failed");
}

// The rows of an interlaced frame arrive in four passes: every eighth row from 0, every
// eighth from 4, every fourth from 2, every second from 1.
std::vector<int> row_order(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // With a height of 10 the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

// Walks the records up to the first image, remembering a transparent index on the way, then paints
// that frame's rows onto a transparent canvas the size of the screen.
Result<platform::Picture> gif(std::string_view bytes, Size size) {
  // Declared before `file`, so it is destroyed after it: giflib keeps a pointer to it until the
  // file is closed.
  Source source{bytes};
  int code = 0;
  const std::unique_ptr<GifFileType, Close> file(DGifOpen(&source, read_bytes, &code));
  if (!file) return failure(code);
  if (static_cast<std::uint32_t>(file->SWidth) != size.width ||
      static_cast<std::uint32_t>(file->SHeight) != size.height)
    return size_mismatch();

  std::optional<int> transparent;  // from the graphic control extension before the frame
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(file.get(), &record) == GIF_ERROR) return failure(file->Error);
    if (record == TERMINATE_RECORD_TYPE) return error::Error::invalid("GIF without a frame");
    if (record == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file.get(), &function, &block) == GIF_ERROR) return failure(file->Error);
      // `block[0]` is the length of the sub-block, with the data from `block[1]` on. Bit 0 of the
      // flags in `block[1]` says that the transparent index in `block[4]` counts.
      if (function == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
        transparent = block[4];
      // The remaining sub-blocks have to be read until giflib answers null, or the next record
      // would start in the middle of this extension.
      while (block) {
        if (DGifGetExtensionNext(file.get(), &block) == GIF_ERROR) return failure(file->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(file.get()) == GIF_ERROR) return failure(file->Error);
    break;
  }

  const GifImageDesc& frame = file->Image;
  // A frame's own colour table takes precedence over the one shared by the whole file.
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : file->SColorMap;
  if (!colours) return error::Error::invalid("GIF frame without colours");
  // Decoding a frame costs its own area, which the limit on the screen does not bound.
  if (frame.Width < 0 || frame.Height < 0 ||
      std::uint64_t(frame.Width) * std::uint64_t(frame.Height) >
          std::uint64_t{size.width} * size.height)
    return error::Error::invalid("GIF frame larger than its screen");
  platform::Picture picture;
  picture.width = size.width;
  picture.height = size.height;
  // Zero bytes are fully transparent, so whatever the frame leaves uncovered stays see-through.
  picture.rgba.assign(std::size_t{4} * size.width * size.height, '\0');
  if (frame.Width == 0) return picture;  // nothing to draw
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (const int y : row_order(frame.Height, frame.Interlace)) {
    // The row is read before its position is checked, because giflib delivers rows in sequence:
    // skipping the read for one outside the screen would shift those after it.
    if (DGifGetLine(file.get(), line.data(), frame.Width) == GIF_ERROR) return failure(file->Error);
    const long long row = static_cast<long long>(frame.Top) + y;
    if (row < 0 || row >= static_cast<long long>(size.height)) continue;
    for (int x = 0; x < frame.Width; ++x) {
      const long long column = static_cast<long long>(frame.Left) + x;
      if (column < 0 || column >= static_cast<long long>(size.width)) continue;
      const int index = line[static_cast<std::size_t>(x)];
      // An empty `transparent` equals no index, so without one this test skips nothing. An index
      // beyond the colour table leaves its pixel transparent instead of reading past the table.
      if (index == transparent || index >= colours->ColorCount) continue;
      const GifColorType& colour = colours->Colors[index];
      // Four bytes a pixel, row by row: on a screen 10 wide, row 2 and column 3 start at 4 * (2 *
      // 10 + 3) = 92.
      char* pixel = picture.rgba.data() + 4 * (static_cast<std::size_t>(row) * size.width +
                                               static_cast<std::size_t>(column));
      pixel[0] = static_cast<char>(colour.Red);
      pixel[1] = static_cast<char>(colour.Green);
      pixel[2] = static_cast<char>(colour.Blue);
      pixel[3] = static_cast<char>(255);
    }
  }
  return picture;
}

}  // namespace kimbet::pictures::decoders
