// Imports through the requests as the import dialog makes them: a DOCX of about 50 MiB of text
// and pictures and an HTML page of about 10 MiB, beside Debian's pandoc turning the same files
// into Markdown (`pandoc -f docx -t gfm`, `pandoc -f html -t gfm`), with the peak resident
// memory of each side; and the refusal of two zip bombs, one inflating to ten times as much as
// the other. imports_vs_pandoc.sh makes the files (KIMBET_IMPORT_INPUTS names their folder)
// and runs each pair in a process of its own: ours measures the program's own peak, pandoc's
// that of its children.

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "conversion_jobs/jobs.h"
#include "engine/engine.h"

namespace {

using namespace kimbet;
using nlohmann::json;

std::filesystem::path input(std::string_view name) {
  const char* folder = std::getenv("KIMBET_IMPORT_INPUTS");
  bench::check(folder != nullptr, "KIMBET_IMPORT_INPUTS");
  return std::filesystem::path(folder) / name;
}

double peak_mebibytes(int who) {
  struct rusage usage {};
  ::getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Bench {
  bench::Scratch scratch;
  std::shared_ptr<Engine> engine;

  Bench() {
    auto made = Engine::with_open_requests(scratch.path() / "data",
                                           std::make_shared<OpenRequests::element_type>(), {});
    bench::check(made.ok(), "the engine");
    engine = std::move(made).value();
  }
  ~Bench() {
    conversion_jobs::stop_all(*engine, std::chrono::seconds(30), [] {});
  }

  json ask(const json& request) {
    auto decoded = commands::decode_request_text(request.dump());
    bench::check(decoded.ok(), "decoding a request");
    auto answer = commands::execute(engine, "main", std::move(decoded).value());
    bench::check(answer.ok(), request.dump().substr(0, 60).c_str());
    return std::move(answer).value();
  }

  // Imports the file and answers its ended progress, the job released.
  json imported(const std::filesystem::path& file) {
    const json job =
        ask({{"type", "convert"}, {"input", {{"kind", "import"}, {"path", file.string()}}}});
    for (;;) {
      json progress = ask({{"type", "conversion"}, {"id", job}});
      if (progress["state"] != "running") {
        ask({{"type", "releaseConversion"}, {"id", job}});
        return progress;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
};

void import_file(benchmark::State& state, const char* name) {
  Bench bench;
  const auto file = input(name);
  for (auto _ : state) bench::check(bench.imported(file)["state"] == "done", name);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(file)));
  state.counters["peak_MiB"] = peak_mebibytes(RUSAGE_SELF);
}

void pandoc_file(benchmark::State& state, const char* name, const char* from) {
  const bench::Scratch scratch;
  const std::string file = input(name).string();
  const std::string target = (scratch.path() / "out.md").string();
  for (auto _ : state)
    bench::check(bench::run_quietly(
                     {"pandoc", "-f", from, "-t", "gfm", file.c_str(), "-o", target.c_str()}) == 0,
                 "pandoc");
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(file)));
  state.counters["peak_MiB"] = peak_mebibytes(RUSAGE_CHILDREN);
}

void docx_import(benchmark::State& state) {
  import_file(state, "big.docx");
}
void pandoc_docx(benchmark::State& state) {
  pandoc_file(state, "big.docx", "docx");
}
void html_import(benchmark::State& state) {
  import_file(state, "big.html");
}
void pandoc_html(benchmark::State& state) {
  pandoc_file(state, "big.html", "html");
}
BENCHMARK(docx_import)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pandoc_docx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(html_import)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pandoc_html)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A zip bomb of `range(0)` MiB of zeros: refused once 100 MiB are inflated, however much more
// it holds.
void bomb_refusal(benchmark::State& state) {
  Bench bench;
  const auto file = input("bomb-" + std::to_string(state.range(0)) + ".docx");
  for (auto _ : state) {
    const json progress = bench.imported(file);
    bench::check(progress["error"]["message"]["labels"]["subject"] == "backend.archiveSize",
                 "the refusal");
  }
}
BENCHMARK(bomb_refusal)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("pandoc_docx", "docx_import",
                         "DOCX import of 50 MiB: {:.1f} times faster than pandoc (goal 10)");
    reporter.print_ratio("pandoc_html", "html_import",
                         "HTML import of 10 MiB: {:.1f} times faster than pandoc (goal 10)");
    reporter.print_ratio("bomb_refusal/1500", "bomb_refusal/150",
                         "Refusing a bomb ten times larger takes {:.2f} times as long (goal 1)");
  });
}
