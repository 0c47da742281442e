// The text of large documents: opening a 32 MiB and a 200 MiB UTF-8 file (mixed Latin,
// CJK and emoji with CR LF line ends) beside sha256sum of the same file in the same run;
// chunks at the start, middle and end of the 200 MiB document; the description right
// after a one-character edit (its counts adjusted around the edit, not recounted); the
// heap the open document takes per byte of text; and the resident memory a process holds
// after the "open" request of the 200 MiB document (its base copy written ahead too) per
// byte of text, beside a process that holds the same bytes in one string. Prints the
// ratios at the end.
//
// The resident figures come from a fresh process each, `bench_text resident JOB FILE`, so
// that no heap freed by an earlier run is reused: JOB "open" or "floor"; it prints the
// bytes its resident set grew by and the bytes of the text it holds.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "bench_inputs.h"
#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "document/document.h"
#include "document/edit.h"
#include "engine/engine.h"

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

// The resident set of this process in bytes.
std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;  // kB
  }
  return 0;
}

// The "open" request of `file` on a new engine, as a window sends it, and the wait for its
// base copy to be in place: after that the process holds what an open document keeps.
void open_through_request(const fs::path& file, const fs::path& data) {
  auto made = Engine::with_open_requests(data, std::make_shared<OpenRequests::element_type>(), {});
  bench::check(made.ok(), "the engine");
  const std::shared_ptr<Engine> engine = std::move(made).value();
  const std::size_t before = resident_bytes();
  auto info = commands::execute(engine, "main", commands::Request{commands::Request::Open{file}});
  bench::check(info.ok(), "the open request");
  const fs::path base = engine->database.recovery_folder() / (*info)["id"].get<std::string>();
  const auto bytes = (*info)["bytes"].get<std::uintmax_t>();
  std::error_code missing;
  while (fs::file_size(base, missing) != bytes)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::printf("%zu %ju\n", resident_bytes() - before, bytes);
}

// The floor: the bytes of `file` read into one string.
void read_into_string(const fs::path& file) {
  const std::size_t before = resident_bytes();
  const std::string text = bench::read_file(file);
  benchmark::DoNotOptimize(text.data());
  std::printf("%zu %zu\n", resident_bytes() - before, text.size());
}

int resident_job(std::string_view job, const fs::path& file) {
  if (job == "open") {
    const bench::Scratch scratch;
    open_through_request(file, scratch.path() / "data");
    return 0;
  }
  if (job == "floor") {
    read_into_string(file);
    return 0;
  }
  std::fprintf(stderr, "usage: bench_text resident open|floor FILE\n");
  return 2;
}

// What `bench_text resident {job} {file}` printed: its resident growth over the bytes of
// the text it holds.
double resident_per_text_byte(const char* job, const fs::path& file) {
  const std::string command = fmt::format(
      "'{}' resident {} '{}'", fs::read_symlink("/proc/self/exe").string(), job, file.string());
  FILE* child = ::popen(command.c_str(), "r");
  bench::check(child != nullptr, "starting the measured process");
  unsigned long long grown = 0, bytes = 0;
  const bool read = std::fscanf(child, "%llu %llu", &grown, &bytes) == 2 && bytes > 0;
  bench::check(::pclose(child) == 0 && read, "the measured process");
  return static_cast<double>(grown) / static_cast<double>(bytes);
}

// Resident bytes per byte of text in a fresh process: `job` "open" or "floor".
void resident_per_byte(benchmark::State& state, const char* job) {
  const fs::path& path = file(state.range(0));
  double ratio = 0;
  for (auto _ : state) ratio = resident_per_text_byte(job, path);
  state.counters["resident/byte"] = ratio;
}
void resident_after_open(benchmark::State& state) {
  resident_per_byte(state, "open");
}
void resident_floor(benchmark::State& state) {
  resident_per_byte(state, "floor");
}
BENCHMARK(resident_after_open)->Arg(kLarge)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(resident_floor)->Arg(kLarge)->Iterations(1)->Unit(benchmark::kMillisecond);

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
  const auto* opened = reporter.find(fmt::format("resident_after_open/{}", kLarge));
  const auto* floor = reporter.find(fmt::format("resident_floor/{}", kLarge));
  if (opened != nullptr && floor != nullptr) {
    std::cout << fmt::format(
        "resident after opening 200 MiB: {:.3f} bytes per text byte, the text alone {:.3f} "
        "(goal: at most 1.1)\n",
        opened->counters.at("resident/byte"), floor->counters.at("resident/byte"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "resident") return resident_job(argv[2], argv[3]);
  return kimbet::bench::run(argc, argv, print_ratios);
}
