// Markdown parsing: the parser's events alone and events with the document model, on a
// 1 MB and a 10 MB corpus (the Markdown under /usr/share/doc, cycled as needed, with
// generated Chinese, Thai and Arabic sections), beside cmark-gfm on the same files in the
// same run: its parse alone through its library when that is installed, and its command
// (parse and HTML). Both parse tables, strikethrough, task lists and footnotes. Then the
// pathological inputs from 1 kB to 1.6 MB, whose time per byte should stay the same.
// bench_report.sh compares the parsers each in a process of its own.
// Prints the ratios at the end.

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "../tests/markdown/pathological.h"
#include "bench_inputs.h"
#include "bench_support.h"
#include "conversion/parse/parse.h"
#include "markdown/parser.h"

namespace {

namespace fs = std::filesystem;
using namespace kimbet;

// Decimal, so argument 10 asks for a corpus of 10,000,000 bytes.
constexpr std::size_t kMegabyte = 1000 * 1000;

// The corpus files, written once for the cmark-gfm command to read.
const bench::Scratch& scratch() {
  // Made on first use and kept for the whole run, so the path cmark_gfm_command builds lies in the
  // folder corpus_text wrote to.
  static const bench::Scratch folder;
  return folder;
}

// The first call for a size builds the text and writes its file; later calls return the stored
// text. Callers may keep the reference, since inserting another size into a std::map moves no
// existing entry.
const std::string& corpus_text(std::int64_t megabytes) {
  static std::map<std::int64_t, std::string> texts;
  auto found = texts.find(megabytes);
  if (found != texts.end()) return found->second;
  std::string text = bench::corpus(static_cast<std::size_t>(megabytes) * kMegabyte);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // any command opens it. It must be written before the text is moved into the map below.
  std::ofstream(scratch().path() / fmt::format("corpus-{}.md", megabytes), std::ios::binary)
      << text;
  return texts.emplace(megabytes, std::move(text)).first->second;
}

// The four extensions that both cmark-gfm benchmarks turn on as well; a change here has to be made
// there too, or the ratios compare different work.
markdown::Options compared_options() {
  markdown::Options options;
  options.tables = options.strikethrough = options.tasklists = options.footnotes = true;
  return options;
}

void events(benchmark::State& state) {
  const std::string& text = corpus_text(state.range(0));
  const markdown::Options options = compared_options();
  for (auto _ : state) {
    // The result is destroyed within the round, so freeing it is timed, as cmark_gfm_parse times
    // the freeing of its tree.
    markdown::Parsed parsed = markdown::parse(text, options);
    benchmark::DoNotOptimize(parsed.events.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(events)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void model(benchmark::State& state) {
  const std::string& text = corpus_text(state.range(0));
  for (auto _ : state) {
    // Fresh each round, so no round starts with the notices of the one before.
    std::vector<messages::Message> notices;
    Result<std::vector<conversion::model::Node>> nodes = conversion::model::parse(text, notices);
    bench::check(nodes.ok(), "model parse");
    benchmark::DoNotOptimize(nodes->size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(model)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// cmark-gfm's C interface, looked up at run time so that the build does not need it.
struct Cmark {
  // dlsym checks no types: a signature here that differs from the library's still compiles and
  // goes wrong only when called. The library's own structures are passed as void*.
  void (*ensure_registered)() = nullptr;
  void* (*find_extension)(const char*) = nullptr;
  void* (*parser_new)(int) = nullptr;
  int (*attach)(void*, void*) = nullptr;
  void (*feed)(void*, const char*, std::size_t) = nullptr;
  void* (*finish)(void*) = nullptr;
  void (*parser_free)(void*) = nullptr;
  void (*node_free)(void*) = nullptr;

  // Stands for all eight pointers: get() leaves node_free null when a library does not open, and
  // clears it when another function is not found.
  bool loaded() const { return node_free != nullptr; }
  static const Cmark& get() {
    static const Cmark cmark = [] {
      Cmark c;
      // Opened by exact versioned names, so another version counts as not installed. RTLD_NOW
      // resolves the symbols here rather than during a timed call, and the handles are not closed
      // because the pointers must stay valid.
      void* core = ::dlopen("libcmark-gfm.so.0.29.0.gfm.6", RTLD_NOW);
      void* extensions = ::dlopen("libcmark-gfm-extensions.so.0.29.0.gfm.6", RTLD_NOW);
      if (core == nullptr || extensions == nullptr) return c;
      auto find = [](void* library, const char* name, auto& slot) {
        // The slot's own type decides the cast; a name that is not found leaves the slot null.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
      };
      find(extensions, "cmark_gfm_core_extensions_ensure_registered", c.ensure_registered);
      find(core, "cmark_find_syntax_extension", c.find_extension);
      find(core, "cmark_parser_new", c.parser_new);
      find(core, "cmark_parser_attach_syntax_extension", c.attach);
      find(core, "cmark_parser_feed", c.feed);
      find(core, "cmark_parser_finish", c.finish);
      find(core, "cmark_parser_free", c.parser_free);
      find(core, "cmark_node_free", c.node_free);
      if (c.ensure_registered == nullptr || c.find_extension == nullptr ||
          c.parser_new == nullptr || c.attach == nullptr || c.feed == nullptr ||
          c.finish == nullptr || c.parser_free == nullptr) {
        c.node_free = nullptr;
        return c;
      }
      // Must precede any find_extension call, which finds only registered extensions; once per
      // process is enough.
      c.ensure_registered();
      return c;
    }();
    return cmark;
  }
};

void cmark_gfm_parse(benchmark::State& state) {
  const Cmark& cmark = Cmark::get();
  if (!cmark.loaded()) {
    state.SkipWithError("libcmark-gfm is not installed");
    return;
  }
  const std::string& text = corpus_text(state.range(0));
  // Footnotes are an option bit of the parser, while the other three extensions are attached by
  // name.
  constexpr int kFootnotes = 1 << 13;
  for (auto _ : state) {
    void* parser = cmark.parser_new(kFootnotes);
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
      if (void* extension = cmark.find_extension(name)) cmark.attach(parser, extension);
    }
    cmark.feed(parser, text.data(), text.size());
    // The finished tree belongs to the caller and is freed apart from the parser, which serves one
    // document only.
    void* document = cmark.finish(parser);
    cmark.node_free(document);
    cmark.parser_free(parser);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(cmark_gfm_parse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void cmark_gfm_command(benchmark::State& state) {
  // Needed for more than the size: this call also writes the file that the command reads.
  const std::string& text = corpus_text(state.range(0));
  const std::string path =
      (scratch().path() / fmt::format("corpus-{}.md", state.range(0))).string();
  for (auto _ : state) {
    if (bench::run_quietly({"cmark-gfm", "-e", "table", "-e", "strikethrough", "-e", "tasklist",
                            "-e", "footnotes", path.c_str()}) != 0) {
      state.SkipWithError("cmark-gfm did not run");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
// Real time, because the work happens in a child process whose CPU time this process's clock would
// miss.
BENCHMARK(cmark_gfm_command)->Arg(1)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void register_pathological() {
  for (const markdown::pathological::Input& input : markdown::pathological::inputs()) {
    // Captured by value, because the benchmark runs after this loop has ended.
    auto run = [input](benchmark::State& state) {
      const std::string text = input.make(static_cast<std::size_t>(state.range(0)));
      const markdown::Options all = markdown::Options::all();
      for (auto _ : state) {
        markdown::Parsed parsed = markdown::parse(text, all);
        benchmark::DoNotOptimize(parsed.events.size());
      }
      state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    };
    benchmark::RegisterBenchmark(fmt::format("pathological/{}", input.name).c_str(), run)
        ->Arg(1000)
        ->Arg(100000)
        ->Arg(200000)
        ->Arg(400000)
        ->Arg(800000)
        ->Arg(1600000)
        ->Unit(benchmark::kMicrosecond);
  }
}

void print_ratios(const bench::RatioReporter& reporter) {
  for (int megabytes : {1, 10}) {
    for (const char* ours : {"events", "model"}) {
      // The doubled braces survive this formatting, so the reporter gets "events of 1 MB: {:.2f}x
      // ..." and fills in the ratio.
      reporter.print_ratio(
          fmt::format("{}/{}", ours, megabytes), fmt::format("cmark_gfm_parse/{}", megabytes),
          fmt::format("{} of {} MB: {{:.2f}}x the time of cmark-gfm's parse", ours, megabytes));
      reporter.print_ratio(
          fmt::format("{}/{}", ours, megabytes), fmt::format("cmark_gfm_command/{}", megabytes),
          fmt::format("{} of {} MB: {{:.2f}}x the time of the cmark-gfm command", ours, megabytes));
    }
  }
  // Time per byte at each size: the same at every size for linear parsing.
  for (const markdown::pathological::Input& input : markdown::pathological::inputs()) {
    const std::string name = fmt::format("pathological/{}", input.name);
    std::string line = fmt::format("{}: ns per byte", input.name);
    // These sizes must match the arguments in register_pathological, as they are part of the names
    // looked up; a size that was not run is left out of the line.
    for (int bytes : {1000, 100000, 200000, 400000, 800000, 1600000}) {
      const auto* run = reporter.find(fmt::format("{}/{}", name, bytes));
      // For example, 0.0008 s at 800,000 bytes prints 1.00. Linear parsing prints 1.00 again at
      // 1,600,000 bytes (0.0016 s), quadratic parsing 2.00 (0.0032 s).
      if (run != nullptr) line += fmt::format(" {}:{:.2f}", bytes, run->seconds * 1e9 / bytes);
    }
    std::cout << line << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the run, which knows only the benchmarks registered by then.
  register_pathological();
  return kimbet::bench::run(argc, argv, print_ratios);
}
