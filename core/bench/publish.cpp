// Publishing's element tree over the page of the Markdown benchmark's 1 MB and 10 MB
// corpus: parse, a walk over every element and the written HTML, beside libgumbo's own parse
// of the same page (the floor: the goal is at most twice its time, growing linearly). Then
// the first read of the built-in presets, which the engine's start pays once, and the
// picture placement of 500 and 5,000 data-URL pictures just over the embedding budget (the
// goal: ten times the pictures in at most about eleven times the time, n log n).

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
#include "publish/images/images.h"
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

// Pictures of a few sizes whose data URLs together pass the budget by 1,000 bytes, so that
// the longest few become steps.
void budget(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<publish::render::ImageRef> refs(count);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto& ref = refs[i];
    ref.index = i + 1;
    ref.placeholder = "kimbet-image:" + std::to_string(ref.index);
    ref.data = "data:image/png;base64," + std::string(400 + (i * 7919) % 800, 'A');
    ref.mime = "image/png";
    ref.bytes = ref.data->size() * 3 / 4;
    total += ref.data->size();
  }
  publish::preset::Preset preset;
  preset.embed_budget = total - 1000;
  for (auto _ : state) {
    publish::Losses losses;
    auto applied = publish::images::apply({}, refs, publish::preset::Strategy::Embed, preset,
                                          "[{n}]", "#999", losses);
    benchmark::DoNotOptimize(applied.images.size());
  }
}
BENCHMARK(budget)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

void summary(const bench::RatioReporter& reporter) {
  for (const char* size : {"1", "10"}) {
    reporter.print_ratio(fmt::format("tree/{}", size), fmt::format("gumbo_parse/{}", size),
                         fmt::format("parse, walk and write of the {} MB page: {{:.2f}}x "
                                     "gumbo's parse alone",
                                     size));
  }
  reporter.print_ratio("tree/10", "tree/1", "10 MB over 1 MB: {:.2f}x the time");
  reporter.print_ratio("budget/5000", "budget/500",
                       "picture placement, 5,000 over 500 pictures: {:.2f}x the time");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << fmt::format("peak resident memory: {:.0f} MB\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv, summary);
}
