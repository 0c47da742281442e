// Listing themes at the limits (100 theme folders, each with eight fonts of 4 MiB and a
// sheet of 128 KiB, made of hard links so the disk holds one copy) beside the coreutils
// `base64` program encoding the bytes the listing turned into faces; and cleaning 128 KiB
// sheets beside a plain scan of the same bytes. Peak memory is measured in child processes
// of their own: how far one listing raised its process's peak, and one base64 run's peak.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "themes/list.h"
#include "themes/sanitize.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A sheet of `size` bytes of ordinary rules, or of one-letter selectors when `tiny`.
std::string sheet_of(std::size_t size, bool tiny) {
  std::string sheet;
  if (tiny) {
    while (sheet.size() + 16 < size) sheet += "a,";
    return sheet + "b{color:red}";
  }
  const std::string rule =
      "h1, h2 > em { color: #333; margin-top: 1.2em; background: url(x.png) }\n"
      "@media print { p { color: black } }\n/* a comment */\n";
  while (sheet.size() + rule.size() <= size) sheet += rule;
  return sheet;
}

// The data folder at the limits, made once for the program.
const fs::path& data_at_limits() {
  static const kimbet::bench::Scratch scratch;
  static const bool made = [] {
    const fs::path font = scratch.path() / "font.woff2";
    const fs::path sheet = scratch.path() / "theme.css";
    put(font, std::string(4'194'304, 'f'));
    put(sheet, sheet_of(131'072, false));
    for (int t = 0; t < 100; ++t) {
      const fs::path folder = scratch.path() / "themes" / ("theme-" + std::to_string(t));
      fs::create_directories(folder / "fonts");
      put(folder / "theme.json", R"({"name":"Theme","tokens":{"paper":"#fff","ink":"#000"}})");
      fs::create_hard_link(sheet, folder / "theme.css");
      for (int f = 0; f < 8; ++f)
        fs::create_hard_link(font, folder / "fonts" / ("Face " + std::to_string(f) + ".woff2"));
    }
    return true;
  }();
  kimbet::bench::check(made, "making the themes");
  return scratch.path();
}

// The bytes a listing hands out: faces and sheets.
std::size_t listed_bytes(const std::vector<kimbet::themes::Theme>& themes) {
  std::size_t bytes = 0;
  for (const auto& theme : themes) {
    bytes += theme.css.size();
    for (const auto& [family, source] : theme.faces) bytes += source.size();
  }
  return bytes;
}

// How far the peak resident memory (KiB) of a child process that runs `work` once rose
// above what it held when it started.
template <class Work>
double peak_growth_kib(Work work) {
  int channel[2];
  kimbet::bench::check(::pipe(channel) == 0, "pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    work();
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    const long grown = after.ru_maxrss - before.ru_maxrss;
    ::_exit(::write(channel[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
  }
  ::close(channel[1]);
  long grown = 0;
  const bool read = ::read(channel[0], &grown, sizeof grown) == sizeof grown;
  ::close(channel[0]);
  int status = 0;
  kimbet::bench::check(::waitpid(child, &status, 0) == child && read, "the measured child");
  return static_cast<double>(grown);
}

// The peak resident memory (KiB) of `base64 -w0 {file}`, as GNU time reports it: its own
// wait on a process it started, so the peak of this large program is not counted in.
double base64_peak_kib(const fs::path& file) {
  const fs::path report = file.parent_path() / "base64-peak.txt";
  kimbet::bench::check(
      kimbet::bench::run_quietly(
          {"/usr/bin/time", "-f", "%M", "-o", report.c_str(), "base64", "-w0", file.c_str()}) == 0,
      "time base64");
  std::ifstream in(report);
  double kib = 0;
  in >> kib;
  return kib;
}

void list_at_limits(benchmark::State& state) {
  const fs::path& data = data_at_limits();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto themes = kimbet::themes::list(data);
    bytes = listed_bytes(themes);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["listed_MiB"] = static_cast<double>(bytes) / 1'048'576;
  state.counters["peak_KiB"] =
      peak_growth_kib([&] { benchmark::DoNotOptimize(kimbet::themes::list(data)); });
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The same number of bytes as the faces of one listing, through coreutils `base64`.
void base64_program(benchmark::State& state) {
  const fs::path& data = data_at_limits();
  std::size_t faces = 0;
  for (const auto& theme : kimbet::themes::list(data)) faces += theme.faces.size();
  const fs::path all = data / "faces.bin";
  if (!fs::exists(all)) put(all, std::string(faces * 4'194'304, 'f'));
  for (auto _ : state)
    kimbet::bench::check(kimbet::bench::run_quietly({"base64", "-w0", all.c_str()}) == 0, "base64");
  state.counters["peak_KiB"] = base64_peak_kib(all);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(all)));
}

void sanitize_sheet(benchmark::State& state) {
  const std::string sheet = sheet_of(131'072, state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(kimbet::themes::sanitize(sheet, "theme-0"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sheet.size()));
}

// One pass over the sheet that looks at every byte: the floor of any cleaning.
void plain_scan(benchmark::State& state) {
  const std::string sheet = sheet_of(131'072, state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(std::count(sheet.begin(), sheet.end(), '{'));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sheet.size()));
}

BENCHMARK(list_at_limits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(base64_program)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: ordinary rules, 1: one-letter selectors.
BENCHMARK(sanitize_sheet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_scan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("list_at_limits", "base64_program",
                         "listing at the limits / base64 of its faces: {:.2f}");
    reporter.print_ratio("sanitize_sheet/0", "plain_scan/0", "cleaning rules / plain scan: {:.1f}");
    reporter.print_ratio("sanitize_sheet/1", "plain_scan/1",
                         "cleaning tiny selectors / plain scan: {:.1f}");
  });
}
