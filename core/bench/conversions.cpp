// Conversion jobs: an HTML export of the Markdown benchmark's 1 MB and 10 MB texts, started
// and polled through the requests as the export dialog does, beside Debian's pandoc making a
// standalone HTML page of the same files (`pandoc -f gfm -t html -s`), with the peak
// resident memory of each side; the HWPX export of the same texts beside our DOCX export,
// alternated round by round, with each one's peak memory, and beside the HTML export; the
// cost of one "conversion" poll while 20 jobs are running; and edits in one window with and
// without 20 running jobs of other windows.
// conversions_vs_pandoc.sh runs each size in a process of its own, so that the peak memory is that
// size's.

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "bench_inputs.h"
#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "conversion_jobs/jobs.h"
#include "engine/engine.h"

namespace {

using namespace kimbet;
using nlohmann::json;

constexpr std::size_t kMegabyte = 1000 * 1000;

// A printer that holds every print until the end of the program: jobs that keep running.
class HeldPrinter final : public platform::pdf::Native {
 public:
  Status print(std::string_view, const std::filesystem::path&, bool, platform::pdf::PageOptions,
               double, std::stop_token) override {
    std::unique_lock hold(lock_);
    ++held_;
    changed_.notify_all();
    changed_.wait(hold, [this] { return ended_; });
    return messages::Message("backend.cancelled");
  }
  Status print_panel(std::string_view, double, std::stop_token) override { return {}; }
  Status preview(const std::filesystem::path&) override { return {}; }
  void cancel() override {
    const std::lock_guard hold(lock_);
    ended_ = true;
    changed_.notify_all();
  }
  void wait_for(int count) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return held_ >= count; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int held_ = 0;
  bool ended_ = false;
};

struct Bench {
  bench::Scratch scratch;
  std::shared_ptr<HeldPrinter> printer = std::make_shared<HeldPrinter>();
  std::shared_ptr<Engine> engine;

  Bench() {
    platform::Services services;
    services.pdf = printer;
    auto made = Engine::with_open_requests(scratch.path() / "data",
                                           std::make_shared<OpenRequests::element_type>(),
                                           std::move(services));
    bench::check(made.ok(), "the engine");
    engine = std::move(made).value();
  }
  ~Bench() {
    conversion_jobs::stop_all(*engine, std::chrono::seconds(30), [] {});
  }

  json ask(std::string_view window, const json& request) {
    auto decoded = commands::decode_request_text(request.dump());
    bench::check(decoded.ok(), "decoding a request");
    auto answer = commands::execute(engine, window, std::move(decoded).value());
    bench::check(answer.ok(), request.dump().substr(0, 60).c_str());
    return std::move(answer).value();
  }

  std::string open(std::string_view window, const std::filesystem::path& path,
                   const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return ask(window, {{"type", "open"}, {"path", path.string()}})["id"].get<std::string>();
  }

  static json exporting(const std::string& id, const std::filesystem::path& path,
                        std::string_view format) {
    return {{"type", "convert"},
            {"input",
             {{"kind", "export"},
              {"id", id},
              {"revision", 0},
              {"path", path.string()},
              {"format", format}}}};
  }
};

double peak_mebibytes(int who) {
  struct rusage usage {};
  ::getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The process's resident peak since the last reset, in MiB (VmHWM, which writing "5" to
// clear_refs sets back to the present size).
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_since_reset() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;  // kB
  }
  return 0;
}

// One export of the open document to `target`, started and polled as the dialog does.
void export_once(Bench& bench, const std::string& id, const std::filesystem::path& target,
                 std::string_view format) {
  const json job = bench.ask("main", Bench::exporting(id, target, format));
  for (;;) {
    const json progress = bench.ask("main", {{"type", "conversion"}, {"id", job}});
    if (progress["state"] != "running") {
      bench::check(progress["state"] == "done", "the export");
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  bench.ask("main", {{"type", "releaseConversion"}, {"id", job}});
}

void export_format(benchmark::State& state, std::string_view format) {
  Bench bench;
  const std::string text = bench::corpus(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  const std::string id = bench.open("main", bench.scratch.path() / "corpus.md", text);
  const auto target = bench.scratch.path() / ("corpus." + std::string(format));
  for (auto _ : state) export_once(bench, id, target, format);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["peak_MiB"] = peak_mebibytes(RUSAGE_SELF);
}

void html_export(benchmark::State& state) {
  export_format(state, "html");
}
BENCHMARK(html_export)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void hwpx_export(benchmark::State& state) {
  export_format(state, "hwpx");
}
BENCHMARK(hwpx_export)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// HWPX and DOCX exports of the same text, one of each a round, the first swapping: each
// side's median seconds, their ratio and each side's peak memory.
void hwpx_beside_docx(benchmark::State& state) {
  Bench bench;
  const std::string text = bench::corpus(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  const std::string id = bench.open("main", bench.scratch.path() / "corpus.md", text);
  double hwpx_peak = 0;
  double docx_peak = 0;
  const auto timed = [&](std::string_view format, double& peak) {
    reset_peak();
    const auto start = std::chrono::steady_clock::now();
    export_once(bench, id, bench.scratch.path() / ("corpus." + std::string(format)), format);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    peak = std::max(peak, peak_since_reset());
    return took.count();
  };
  const auto [hwpx, docx] = bench::alternate(
      state, [&] { return timed("hwpx", hwpx_peak); }, [&] { return timed("docx", docx_peak); });
  bench::spread(state, "hwpx_s", hwpx);
  bench::spread(state, "docx_s", docx);
  state.counters["hwpx_over_docx"] = bench::median(hwpx) / bench::median(docx);
  state.counters["hwpx_peak_MiB"] = hwpx_peak;
  state.counters["docx_peak_MiB"] = docx_peak;
}
BENCHMARK(hwpx_beside_docx)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void pandoc_html(benchmark::State& state) {
  const bench::Scratch scratch;
  const std::string text = bench::corpus(static_cast<std::size_t>(state.range(0)) * kMegabyte);
  const std::string source = (scratch.path() / "corpus.md").string();
  const std::string target = (scratch.path() / "corpus.html").string();
  std::ofstream(source, std::ios::binary) << text;
  for (auto _ : state) {
    const int status = bench::run_quietly(
        {"pandoc", "-f", "gfm", "-t", "html", "-s", source.c_str(), "-o", target.c_str()});
    bench::check(status == 0, "pandoc");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["peak_MiB"] = peak_mebibytes(RUSAGE_CHILDREN);
}
BENCHMARK(pandoc_html)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// One poll of a job while 20 jobs of 20 windows run (each held by the printer).
void poll_among_twenty(benchmark::State& state) {
  Bench bench;
  constexpr int kJobs = 20;
  std::string first;
  for (int w = 0; w < kJobs; ++w) {
    const std::string window = fmt::format("w{}", w);
    const std::string id = bench.open(window, bench.scratch.path() / (window + ".md"), "# Notes\n");
    const json job =
        bench.ask(window, Bench::exporting(id, bench.scratch.path() / (window + ".pdf"), "pdf"));
    if (w == 0) first = job.get<std::string>();
  }
  bench.printer->wait_for(kJobs);
  auto poll = commands::decode_request_text(json{{"type", "conversion"}, {"id", first}}.dump());
  bench::check(poll.ok(), "the poll");
  for (auto _ : state) {
    auto answer = commands::execute(bench.engine, "w0", *poll);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(poll_among_twenty)->Unit(benchmark::kMicrosecond);

// Edits of a document in one window, with 0 or 20 jobs of other windows running beside them.
void edits_beside_jobs(benchmark::State& state) {
  Bench bench;
  for (int w = 0; w < state.range(0); ++w) {
    const std::string window = fmt::format("w{}", w);
    const std::string id = bench.open(window, bench.scratch.path() / (window + ".md"), "# Notes\n");
    bench.ask(window, Bench::exporting(id, bench.scratch.path() / (window + ".pdf"), "pdf"));
  }
  bench.printer->wait_for(static_cast<int>(state.range(0)));
  const std::string id = bench.open("main", bench.scratch.path() / "edited.md", "# Edited\n");
  std::uint64_t revision = 0;
  for (auto _ : state) {
    const json info = bench.ask("main", {{"type", "edit"},
                                         {"id", id},
                                         {"revision", revision},
                                         {"changes", {{{"from", 0}, {"to", 0}, {"insert", "x"}}}}});
    revision = info["revision"].get<std::uint64_t>();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(edits_beside_jobs)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    for (const char* size : {"1", "10"})
      reporter.print_ratio(
          std::string("pandoc_html/") + size, std::string("html_export/") + size,
          fmt::format("HTML export of {} MB: {{:.1f}} times faster than pandoc", size));
    for (const char* size : {"1", "10"})
      reporter.print_ratio(
          std::string("hwpx_export/") + size, std::string("html_export/") + size,
          fmt::format("HWPX export of {} MB: {{:.2f}} times the time of the HTML export", size));
    reporter.print_ratio("edits_beside_jobs/20", "edits_beside_jobs/0",
                         "An edit beside 20 running jobs takes {:.2f} times as long as alone");
  });
}
