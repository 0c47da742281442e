// write_checked against the bare minimum of a durable replace (bench_support.h) on the
// same texts in the same run; the two syncs should dominate both.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "filesystem/write.h"

namespace {

using kimbet::filesystem::Expected;
using kimbet::filesystem::Stamp;

// The folder of the files of this run.
const std::filesystem::path& folder() {
  static const kimbet::bench::Scratch scratch;
  return scratch.path();
}

std::string text_of(std::size_t size) {
  std::string text;
  const std::string line = "Kimbet keeps every byte, 日本語 and all.\n";
  while (text.size() < size) text += line;
  text.resize(size);
  kimbet::bench::trim_to_character(text);
  return text;
}

void write_checked(benchmark::State& state) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  const std::string_view pieces[] = {text};
  const auto path = folder() / "checked.md";
  auto first = kimbet::filesystem::write_encoded(path, pieces, false, "LF", "UTF-8");
  if (!first) std::abort();
  Stamp stamp = first->stamp;
  std::string digest = first->digest.value_or("");
  for (auto _ : state) {
    const Expected expected{&stamp, digest, nullptr};
    auto written = kimbet::filesystem::write_checked(path, pieces, false, "LF", "UTF-8", expected);
    if (!written) state.SkipWithError("write failed");
    stamp = written->stamp;
    digest = written->digest.value_or("");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void bare_replace(benchmark::State& state) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  const auto path = folder() / "bare.md";
  const auto temporary = folder() / ".tmpbare00";
  for (auto _ : state) kimbet::bench::bare_durable_write(temporary, path, text);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(write_checked)->Arg(10'000)->Arg(1'000'000)->Arg(32'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_replace)->Arg(10'000)->Arg(1'000'000)->Arg(32'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    for (const char* size : {"10000", "1000000", "32000000"}) {
      reporter.print_ratio(fmt::format("write_checked/{}", size),
                           fmt::format("bare_replace/{}", size),
                           fmt::format("write_checked / bare replace at {} bytes: {{:.2f}}", size));
    }
  });
}
