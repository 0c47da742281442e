// Pictures: storing 8 MiB beside the bare durable write (write, fsync, rename, folder
// fsync), a numbered name past 100 taken ones, encoding a full-bound screenshot at the
// fast setting beside level-1 deflate of its rows (the floor under any PNG encoder), and
// planning a save-as of 1,000 links to 100 pictures.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "assets/prepare_save.h"
#include "assets/store.h"
#include "bench_support.h"
#include "engine/engine.h"
#include "png/png.h"

namespace {

using kimbet::bench::check;

// The scratch folder is made on the first call and lives until the program exits, shared by all
// benchmarks here, so each must keep to its own names inside it: store, bare.png, numberedN and
// carry.
const std::filesystem::path& folder() {
  static const kimbet::bench::Scratch scratch;
  return scratch.path();
}

// PNG-signed bytes of `size`, varied so no file system can share their blocks.
std::string picture_bytes(std::size_t size) {
  std::string bytes("\x89PNG\r\n\x1A\n", 8);
  bytes.reserve(size);
  // The product alone would repeat every 256 bytes; i / 977 shifts the pattern by one every 977
  // bytes. At i = 977 the byte is 244, where the product alone gives 243. A `size` below 8 still
  // answers the 8 signature bytes.
  for (std::size_t i = 0; bytes.size() < size; ++i)
    bytes.push_back(static_cast<char>(i * 131 + i / 977));
  return bytes;
}

constexpr std::size_t kPicture = 8 * 1024 * 1024;

// Takes the same bytes as bare_write, so that the ratio printed at the end compares equal work.
void store_picture(benchmark::State& state) {
  const std::string bytes = picture_bytes(kPicture);
  const auto base = folder() / "store";
  for (auto _ : state) {
    const auto stored = kimbet::assets::store(base, "photo.png", bytes, false);
    check(stored.ok(), "store");
    state.PauseTiming();
    // Removed off the clock, so that each round stores into a folder where photo.png is not taken.
    std::filesystem::remove(base / "assets" / stored->name);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void bare_write(benchmark::State& state) {
  const std::string bytes = picture_bytes(kPicture);
  const auto target = folder() / "bare.png";
  const auto temporary = folder() / ".tmpbare";
  for (auto _ : state) {
    kimbet::bench::bare_durable_write(temporary, target, bytes);
    state.PauseTiming();
    // With the target gone, each rename makes a new entry instead of replacing a file, as in
    // store_picture.
    std::filesystem::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void numbered_past_100_taken(benchmark::State& state) {
  const std::string bytes = picture_bytes(4096);
  // The benchmark runs this function more than once: a folder of its own each time.
  static int runs = 0;
  const auto base = folder() / fmt::format("numbered{}", runs++);
  // The same name and bytes 100 times over, before the timed loop; each store must take a name of
  // its own for the check below to hold.
  for (int n = 0; n < 100; ++n)
    check(kimbet::assets::store(base, "shot.png", bytes, true).ok(), "fill");
  for (auto _ : state) {
    const auto stored = kimbet::assets::store(base, "shot.png", bytes, true);
    check(stored.ok() && stored->name == "shot-101.png", "numbered store");
    state.PauseTiming();
    // Keeps exactly 100 names taken. Left in place, the file would hold shot-101.png and the next
    // round's check would end the program.
    std::filesystem::remove(base / "assets" / stored->name);
    state.ResumeTiming();
  }
}

// A screenshot-like picture at the bound: flat panels, a gradient and lines of "text".
const kimbet::platform::Picture& screenshot() {
  // Built once, 8192 x 4096 x 4 bytes = 128 MiB, and shared by both benchmarks that read it. Each
  // fetches it before its loop, so the building is not timed.
  static const kimbet::platform::Picture picture = [] {
    kimbet::platform::Picture made{8192, 4096, {}};
    made.rgba.resize(std::size_t{4} * made.width * made.height);
    for (std::uint32_t y = 0; y < made.height; ++y) {
      for (std::uint32_t x = 0; x < made.width; ++x) {
        char* pixel = made.rgba.data() + (std::size_t{y} * made.width + x) * 4;
        const bool panel = x < 1200;
        // Bands of 18 rows alternate between text and blank: rows 0 to 17 carry text, 18 to 35
        // none. In row 0, x = 1201 gives 8407 % 11 = 3, a dark pixel, while x = 1200 gives 7,
        // background.
        const bool text = !panel && (y / 18) % 2 == 0 && ((x * 7 + y * 3) % 11) < 4;
        pixel[0] = static_cast<char>(panel ? 0x2B : text ? 0x20 : 0xF4);
        // The panel's green rises by one every 64 rows, from 0x30 to 0x6F at the last row.
        pixel[1] = static_cast<char>(panel ? 0x30 + y / 64 : text ? 0x20 : 0xF4);
        pixel[2] = static_cast<char>(panel ? 0x3B : text ? 0x28 : 0xF0 + x % 8);
        pixel[3] = '\xFF';
      }
    }
    return made;
  }();
  return picture;
}

void encode_screenshot(benchmark::State& state) {
  const auto& picture = screenshot();
  for (auto _ : state) {
    auto file = kimbet::png::encode(picture);
    check(file.ok(), "encode");
    benchmark::DoNotOptimize(file->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.rgba.size()));
}

void deflate_rows(benchmark::State& state) {
  const auto& picture = screenshot();
  // compressBound gives the worst-case size, so compress2 cannot run out of room; allocated once,
  // outside the timing.
  std::string out(compressBound(static_cast<uLong>(picture.rgba.size())), '\0');
  for (auto _ : state) {
    // Set anew each round, because compress2 takes the buffer's capacity here and overwrites it
    // with the compressed length.
    uLongf size = static_cast<uLongf>(out.size());
    check(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                    reinterpret_cast<const Bytef*>(picture.rgba.data()),
                    static_cast<uLong>(picture.rgba.size()), 1) == Z_OK,
          "deflate");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.rgba.size()));
}

void prepare_save_1000_links(benchmark::State& state) {
  const auto root = folder() / "carry";
  const auto made = kimbet::Engine::with_open_requests(
      root / "data", std::make_shared<kimbet::OpenRequests::element_type>(), {});
  check(made.ok(), "engine");
  const auto& engine = *made;
  std::filesystem::create_directories(root / "doc/assets");
  const std::string bytes = picture_bytes(65'536);
  std::string text;
  for (int n = 0; n < 100; ++n) {
    // The temporary stream closes at the end of the statement, so each picture is fully written
    // before any plan is made.
    std::ofstream(root / fmt::format("doc/assets/p{}.png", n), std::ios::binary) << bytes;
  }
  // n % 100 links each picture ten times: p0.png from paragraphs 0, 100 and so on to 900.
  for (int n = 0; n < 1000; ++n)
    text += fmt::format("Paragraph {} 中文 with a picture ![p](assets/p{}.png).\n\n", n, n % 100);
  auto document = kimbet::document::Document::create(std::nullopt);
  check(document.ok(), "document");
  // The links are relative, so the document's path must lie beside the assets folder filled above.
  document->path = root / "doc/a.md";
  document->text = kimbet::support::Rope(text);
  static int round = 0;  // a new folder for each save, across runs of this function
  for (auto _ : state) {
    state.PauseTiming();
    const auto target = root / fmt::format("new{}", round++);
    std::filesystem::create_directories(target);
    state.ResumeTiming();
    const auto plan = kimbet::assets::prepare_save(*engine, *document, target / "a.md");
    // One change per link, not per picture: 1,000 although only 100 files are linked.
    check(plan.ok() && plan->changes.size() == 1000, "prepare_save");
  }
}

BENCHMARK(store_picture)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_write)->Unit(benchmark::kMillisecond);
BENCHMARK(numbered_past_100_taken)->Unit(benchmark::kMicrosecond);
// Three rounds, fixed for both sides of the ratio. The reporter leaves the iteration count out of
// its names, so main finds these runs by function name alone.
BENCHMARK(encode_screenshot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(deflate_rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(prepare_save_1000_links)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("store_picture", "bare_write",
                         "storing an 8 MiB picture / bare durable write: {:.2f}");
    reporter.print_ratio("encode_screenshot", "deflate_rows",
                         "PNG encoding of 8192 x 4096 / level-1 deflate of its rows: {:.2f}");
  });
}
