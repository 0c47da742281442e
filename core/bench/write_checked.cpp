// write_checked against the bare minimum of a durable replace (write, fsync, rename,
// folder fsync) on the same texts in the same run; the two syncs should dominate both.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "filesystem/write.h"

namespace {

using kimbet::filesystem::Expected;
using kimbet::filesystem::Stamp;

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kimbet-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return path;
}

std::string text_of(std::size_t size) {
  std::string text;
  const std::string line = "Kimbet keeps every byte, 日本語 and all.\n";
  while (text.size() < size) text += line;
  text.resize(size);
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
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
  for (auto _ : state) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
      if (wrote <= 0) std::abort();
      at += static_cast<std::size_t>(wrote);
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), path.c_str());
    const int dir = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(write_checked)->Arg(10'000)->Arg(1'000'000)->Arg(32'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_replace)->Arg(10'000)->Arg(1'000'000)->Arg(32'000'000)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each run's time per iteration for the ratios.
class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"10000", "1000000", "32000000"}) {
    const auto checked = reporter.times.find(std::string("write_checked/") + size);
    const auto bare = reporter.times.find(std::string("bare_replace/") + size);
    if (checked != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
      std::printf("write_checked / bare replace at %s bytes: %.2f\n", size, checked->second / bare->second);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder(), ignored);
  benchmark::Shutdown();
}
