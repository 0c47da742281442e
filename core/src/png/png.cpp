#include "png/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace kimbet::png {
namespace {

// What libpng's callbacks reach through their pointers: the bytes read and the first
// failure's text. libpng reports failures by a long jump back into the function that called
// it, so every object with a destructor lives here, outside the jumping frame.
struct Io {
  std::string_view source;
  std::size_t at = 0;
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

// RGBA: four bytes a pixel, which is how far back the filters look for the byte on the left.
constexpr std::size_t kPixel = 4;
// A picture of more bytes than this is deflated in bands, each on a thread of its own.
constexpr std::size_t kBandBytes = std::size_t{8} << 20;
constexpr unsigned kMostBands = 8;

unsigned char paeth(int left, int up, int corner) {
  const int guess = left + up - corner;
  const int to_left = std::abs(guess - left);
  const int to_up = std::abs(guess - up);
  const int to_corner = std::abs(guess - corner);
  if (to_left <= to_up && to_left <= to_corner) return static_cast<unsigned char>(left);
  return static_cast<unsigned char>(to_up <= to_corner ? up : corner);
}

// What PNG filter `type` (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth) predicts a byte to be
// from the bytes to its left, above it and above that one.
int predict(int type, int left, int up, int corner) {
  switch (type) {
    case 1:
      return left;
    case 2:
      return up;
    case 3:
      return (left + up) / 2;
    case 4:
      return paeth(left, up, corner);
    default:
      return 0;
  }
}

// The row as filter `type` makes it, after its type byte, into `out`; `above` is the row
// before it, or null for the first.
void apply_filter(int type, const unsigned char* row, const unsigned char* above,
                  std::size_t length, unsigned char* out) {
  out[0] = static_cast<unsigned char>(type);
  for (std::size_t i = 0; i < length; ++i) {
    const int left = i >= kPixel ? row[i - kPixel] : 0;
    const int up = above ? above[i] : 0;
    const int corner = above && i >= kPixel ? above[i - kPixel] : 0;
    out[i + 1] = static_cast<unsigned char>(row[i] - predict(type, left, up, corner));
  }
}

// What the chosen filter is judged by: the sum of the filtered bytes taken as signed, whose
// smallest is likeliest to deflate best.
std::uint64_t weight(const unsigned char* filtered, std::size_t length) {
  std::uint64_t sum = 0;
  for (std::size_t i = 1; i <= length; ++i) sum += std::abs(static_cast<signed char>(filtered[i]));
  return sum;
}

// One band of rows, deflated as a part of the picture's one zlib stream: every band but the
// last ends on a byte boundary without ending the stream, so the parts follow one another.
struct Band {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  bool last = false;
  std::string deflated;
  uLong adler = 0;  // of the filtered bytes
  std::string failure;
};

void deflate_band(const Rows& rows, Filters filters, Band& band) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    band.failure = "the PNG encoder could not start";
    return;
  }
  const std::size_t length = kPixel * rows.width;
  // The filtered row that is deflated, and for a chosen filter every candidate.
  std::vector<unsigned char> candidates((filters == Filters::Chosen ? 5 : 1) * (length + 1));
  band.adler = adler32(0, nullptr, 0);
  for (std::uint32_t y = band.first; y < band.end && band.failure.empty(); ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(rows.first + y * rows.stride);
    const unsigned char* above = y > 0 ? row - rows.stride : nullptr;
    unsigned char* filtered = candidates.data();
    if (filters == Filters::Chosen) {
      std::uint64_t lightest = UINT64_MAX;
      for (int type = 0; type < 5; ++type) {
        unsigned char* candidate = candidates.data() + type * (length + 1);
        apply_filter(type, row, above, length, candidate);
        if (const std::uint64_t sum = weight(candidate, length); sum < lightest) {
          lightest = sum;
          filtered = candidate;
        }
      }
    } else {
      apply_filter(filters == Filters::Sub ? 1 : 0, row, above, length, filtered);
    }
    band.adler = adler32(band.adler, filtered, static_cast<uInt>(length + 1));
    const bool closing = y + 1 == band.end;
    const int flush = !closing ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
    stream.next_in = filtered;
    stream.avail_in = static_cast<uInt>(length + 1);
    int status = Z_OK;
    do {
      const std::size_t used = band.deflated.size() - stream.avail_out;
      if (stream.avail_out == 0) {
        band.deflated.resize(std::max<std::size_t>(band.deflated.size() * 2, 1 << 16));
        stream.avail_out = static_cast<uInt>(band.deflated.size() - used);
      }
      stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data() + used);
      status = deflate(&stream, flush);
    } while (status == Z_OK && (stream.avail_out == 0 || (flush == Z_FINISH)));
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      band.failure = stream.msg ? stream.msg : "the PNG encoder failed";
  }
  band.deflated.resize(band.deflated.size() - stream.avail_out);
  deflateEnd(&stream);
}

void put_number(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_number(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out += type;
  out += data;
  put_number(out,
             static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                                              static_cast<uInt>(out.size() - start))));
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
  if (rows.width == 0 || rows.height == 0 || rows.width > PNG_UINT_31_MAX / kPixel ||
      rows.height > PNG_UINT_31_MAX)
    return error::Error::invalid("invalid image size for a PNG file");
  const std::size_t bytes = kPixel * rows.width * std::size_t{rows.height};
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  auto count = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(bytes / kBandBytes, 1, std::min(threads, kMostBands)));
  std::vector<Band> bands(count);
  const std::uint32_t tall = (rows.height + count - 1) / count;
  count = (rows.height + tall - 1) / tall;  // no band left empty
  bands.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    bands[i].first = std::min(rows.height, i * tall);
    bands[i].end = std::min(rows.height, (i + 1) * tall);
    bands[i].last = i + 1 == count;
  }
  {
    std::vector<std::jthread> helpers;
    for (std::uint32_t i = 1; i < count; ++i)
      helpers.emplace_back([&, i] { deflate_band(rows, filters, bands[i]); });
    deflate_band(rows, filters, bands[0]);
  }

  std::string file("\x89PNG\r\n\x1A\n", 8);
  std::string head;
  put_number(head, rows.width);
  put_number(head, rows.height);
  head += std::string("\x08\x06\0\0\0", 5);  // 8 bits, RGBA, deflate, filtered rows, no interlace
  put_chunk(file, "IHDR", head);
  // The zlib stream: its header (deflate, the fastest level), the bands, the checksum.
  uLong adler = adler32(0, nullptr, 0);
  for (Band& band : bands) {
    if (!band.failure.empty()) return error::Error::invalid(band.failure);
    const std::size_t filtered = (band.end - band.first) * (kPixel * rows.width + 1);
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(filtered));
  }
  bands.front().deflated.insert(0, "\x78\x01");
  put_number(bands.back().deflated, static_cast<std::uint32_t>(adler));
  for (const Band& band : bands) put_chunk(file, "IDAT", band.deflated);
  put_chunk(file, "IEND", "");
  return file;
}

}  // namespace kimbet::png
