// The text of large documents: opening a 32 MiB and a 200 MiB UTF-8 file (mixed Latin,
// CJK and emoji with CR LF line ends) beside sha256sum of the same file in the same run;
// chunks at the start, middle and end of the 200 MiB document; the description right
// after a one-character edit (its counts adjusted around the edit, not recounted); and
// the heap the open document takes per byte of text. Prints the ratios at the end.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "bench_inputs.h"
#include "bench_support.h"
#include "document/document.h"
#include "document/edit.h"

namespace {

namespace fs = std::filesystem;
using namespace kimbet;

constexpr std::int64_t kSmall = 32 << 20;
constexpr std::int64_t kLarge = 200 << 20;

// The file of about `bytes` bytes, written on first use.
const fs::path& file(std::int64_t bytes) {
  static const bench::Scratch scratch;
  static std::map<std::int64_t, fs::path> files;
  auto [found, fresh] = files.try_emplace(bytes);
  if (fresh) {
    found->second = scratch.path() / ("text-" + std::to_string(bytes) + ".md");
    std::ofstream(found->second, std::ios::binary)
        << bench::mixed_text(static_cast<std::size_t>(bytes));
  }
  return found->second;
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

void open_document(benchmark::State& state) {
  const fs::path& path = file(state.range(0));
  std::size_t heap = 0, bytes = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    auto document = document::Document::create(path);
    if (!document) {
      state.SkipWithError(document.error().display().c_str());
      return;
    }
    heap = heap_in_use() - before;
    bytes = document->text.bytes();
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["heap/byte"] = static_cast<double>(heap) / static_cast<double>(bytes);
}
BENCHMARK(open_document)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// Opening and the first description, which counts the words and letters of the text.
void open_and_describe(benchmark::State& state) {
  const fs::path& path = file(state.range(0));
  for (auto _ : state) {
    auto document = document::Document::create(path);
    if (!document) {
      state.SkipWithError(document.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(document->info());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(open_and_describe)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void sha256sum(benchmark::State& state) {
  const fs::path& path = file(state.range(0));
  for (auto _ : state) {
    if (bench::run_quietly({"sha256sum", path.c_str()}) != 0)
      state.SkipWithError("sha256sum did not run");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(sha256sum)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

document::Document& large_document() {
  static document::Document document = [] {
    document::Document opened = document::Document::create(file(kLarge)).value();
    opened.info();
    return opened;
  }();
  return document;
}

// Chunks from the start, the middle and the end (range(0) in percent of the text).
void chunk(benchmark::State& state) {
  const document::Document& document = large_document();
  const std::uint64_t from =
      document.text.utf16() / 100 * static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(document.chunk(from, document::kChunkUnits));
}
BENCHMARK(chunk)->Arg(0)->Arg(50)->Arg(99)->Unit(benchmark::kMicrosecond);

// One character typed in the middle and taken out again, edit by edit, the counts
// adjusted around each edit as an edit batch does, then the description.
void info_after_edit(benchmark::State& state) {
  document::Document& document = large_document();
  const std::uint64_t middle = document.text.utf16() / 2;
  const edits::Change typed{middle, middle, "x"}, erased{middle, middle + 1, ""};
  bool inserted = false;
  for (auto _ : state) {
    document::Counts counts = document.counts();
    const edits::Change& change = inserted ? erased : typed;
    if (!document::splice(document.text, {&change, 1}, &counts.tally, &counts.letters)) {
      state.SkipWithError("the edit was refused");
      return;
    }
    inserted = !inserted;
    counts.revision = ++document.revision;
    document.cached_counts = counts;
    benchmark::DoNotOptimize(document.info());
  }
}
BENCHMARK(info_after_edit)->Unit(benchmark::kMicrosecond);

// Opening beside sha256sum, and the description after an edit beside a first one.
void print_ratios(const kimbet::bench::RatioReporter& reporter) {
  for (const std::int64_t bytes : {kSmall, kLarge}) {
    for (const char* ours : {"open_document", "open_and_describe"}) {
      reporter.print_ratio(
          fmt::format("{}/{}", ours, bytes), fmt::format("sha256sum/{}", bytes),
          fmt::format("{} of {} MiB: {{:.2f}}x the time of sha256sum", ours, bytes >> 20));
    }
  }
  reporter.print_ratio(
      "info_after_edit", fmt::format("open_and_describe/{}", kLarge),
      "info after a one-character edit of 200 MiB: {:.6f}x the time of a first description");
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, print_ratios);
}
