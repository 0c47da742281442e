// Publishing's element tree over the page of the Markdown benchmark's 1 MB and 10 MB
// corpus: parse, a walk over every element and the written HTML, beside libgumbo's own parse
// of the same page (the floor: the goal is at most twice its time, growing linearly). Then
// the first read of the built-in presets, which the engine's start pays once.

#include <sys/resource.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <gumbo.h>

#include "bench_inputs.h"
#include "bench_support.h"
#include "conversion/html/page.h"
#include "conversion/parse/parse.h"
#include "publish/dom/parse.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/preset/preset.h"

namespace {

using namespace kimbet;

constexpr std::size_t kMegabyte = 1000 * 1000;

// The English page of the corpus of that many megabytes.
const std::string& page(std::int64_t megabytes) {
  static std::map<std::int64_t, std::string> pages;
  auto found = pages.find(megabytes);
  if (found != pages.end()) return found->second;
  const std::string text = bench::corpus(static_cast<std::size_t>(megabytes) * kMegabyte);
  std::vector<messages::Message> notices;
  auto nodes = conversion::model::parse(text, notices);
  bench::check(nodes.ok(), "parsing the corpus");
  return pages.emplace(megabytes, conversion::html::page_with(*nodes, {}, 2, true, "", "en"))
      .first->second;
}

void gumbo_parse(benchmark::State& state) {
  const std::string& html = page(state.range(0));
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // as the tree's parser runs it
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    benchmark::DoNotOptimize(output->root);
    gumbo_destroy_output(&options, output);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(gumbo_parse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void tree(benchmark::State& state) {
  const std::string& html = page(state.range(0));
  for (auto _ : state) {
    publish::dom::Element root = publish::dom::parse_document(html);
    std::size_t elements = 0;
    publish::dom::each(root.children, [&](const publish::dom::Element&) { ++elements; });
    std::string out;
    out.reserve(html.size());
    publish::dom::serialize(root.children, false, out);
    benchmark::DoNotOptimize(elements + out.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(tree)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The first read only: every later one is the shared list.
void presets_first_read(benchmark::State& state) {
  for (auto _ : state) {
    auto read = publish::preset::parse_all();
    bench::check(read.ok(), "reading the built-in presets");
    benchmark::DoNotOptimize(read->size());
  }
}
BENCHMARK(presets_first_read)->Iterations(1)->Unit(benchmark::kMicrosecond);

void summary(const bench::RatioReporter& reporter) {
  for (const char* size : {"1", "10"}) {
    reporter.print_ratio(fmt::format("tree/{}", size), fmt::format("gumbo_parse/{}", size),
                         fmt::format("parse, walk and write of the {} MB page: {{:.2f}}x "
                                     "gumbo's parse alone",
                                     size));
  }
  reporter.print_ratio("tree/10", "tree/1", "10 MB over 1 MB: {:.2f}x the time");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << fmt::format("peak resident memory: {:.0f} MB\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv, summary);
}
