// HTML rendering of the 10 MB Markdown corpus (bench_inputs.h): the typesetting pipeline
// with every option and its text passes one by one, the four HTML passes, the body with its
// direction marks, and the whole page for en, de, fr, ja and th, beside the cmark-gfm command
// writing HTML from the same file in the same run. Then the first-use builds of the language
// sheet and of the German hyphenator, and the direction steps on hostile markup; the ratios, the
// per-pass splits and the peak memory at the end.

#include <sys/resource.h>

#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_inputs.h"
#include "bench_support.h"
#include "conversion/html/autospace.h"
#include "conversion/html/body.h"
#include "conversion/html/emphasis.h"
#include "conversion/html/language_sheet.h"
#include "conversion/html/page.h"
#include "conversion/html/passes.h"
#include "conversion/html/typography.h"
#include "conversion/hyphenation/hyphenator.h"
#include "conversion/hyphenation/soft_hyphens.h"
#include "conversion/jobs/typeset.h"
#include "conversion/languages/stylesheet.h"
#include "conversion/parse/parse.h"
#include "conversion/text/runs.h"
#include "thai/thai.h"

// The built-in German pattern set, as the hyphenation module embeds it.
extern "C" {
// The extern on each declaration matters: a const object at namespace scope otherwise has internal
// linkage, and here it would be read as a definition without a value. The length comes as a symbol
// of its own, so no reader has to search for a terminating zero.
extern const char kimbet_hyphenation_de_1996[];
extern const unsigned long kimbet_hyphenation_de_1996_size;
}

namespace {

using namespace kimbet;
using conversion::model::Node;

// 10,000,000 bytes, a decimal 10 MB. This is the size asked of the corpus and the one the summary
// divides by, whereas the benchmarks report the bytes of the text they actually got.
constexpr std::size_t kBytes = 10 * 1000 * 1000;

// Built on the first call and kept until the program ends, so the reference stays valid and every
// benchmark works on the same text.
const std::string& corpus_text() {
  static const std::string text = bench::corpus(kBytes);
  return text;
}

// Parsed once and handed out as const. A pass that edits nodes has to take its own copy, or the
// benchmarks after it would start from an altered document.
const std::vector<Node>& corpus_model() {
  static const std::vector<Node> nodes = [] {
    std::vector<messages::Message> notices;
    auto parsed = conversion::model::parse(corpus_text(), notices);
    bench::check(parsed.ok(), "parsing the corpus");
    return std::move(parsed).value();
  }();
  return nodes;
}

// A record for every fenced block and formula, as the front end would send them.
struct Records {
  std::vector<conversion::html::Highlighted> code;
  std::vector<conversion::html::Formula> formulas;
};

// Appends in document order, parents before what follows them. The code block test comes ahead of
// the container test, so a block yields one record and its children are not walked.
void gather(const std::vector<Node>& nodes, Records& records) {
  for (const auto& node : nodes) {
    if (node.kind() == conversion::model::Kind::CodeBlock) {
      // The whole plain text of the block becomes a single token, so the record's text is the text
      // of the block it was made from.
      records.code.push_back({{{"tok-keyword", conversion::model::plain(node.children())}}});
    } else if (node.kind() == conversion::model::Kind::InlineMath ||
               node.kind() == conversion::model::Kind::DisplayMath) {
      // The flag is true for display formulas and false for inline ones. Every formula gets the
      // same empty span as its markup, which keeps the size of real rendered math out of the
      // figures.
      records.formulas.push_back(
          {node.text(), node.kind() == conversion::model::Kind::DisplayMath, "<span></span>"});
    } else if (node.is_container()) {
      gather(node.children(), records);
    }
  }
}

// Gathered from the unedited model, so the records fit each fresh copy of it that a pass receives.
const Records& records() {
  static const Records all = [] {
    Records out;
    gather(corpus_model(), out);
    return out;
  }();
  return all;
}

// Times one pass over the model. Each iteration edits a new copy, made while the clock is stopped:
// without it the second iteration would meet text the first had already changed, and with the
// clock running the copying would count as part of the pass.
template <class Pass>
void run_pass(benchmark::State& state, Pass&& pass) {
  for (auto _ : state) {
    state.PauseTiming();
    auto nodes = corpus_model();
    state.ResumeTiming();
    pass(nodes);
    benchmark::DoNotOptimize(nodes.data());
  }
  // Bytes over all iterations: 3 iterations on a text of 10,000,000 bytes give 30,000,000, from
  // which the library derives the rate.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_text().size()));
}

// The summary joins these codes to "typeset/" and "page/" to find results, so they have to match
// the names in the BENCHMARK_CAPTURE lines.
constexpr const char* kLanguages[] = {"en", "de", "fr", "ja", "th"};

// The pipeline from the Markdown text, every option on, the Thai setting on.
void typeset(benchmark::State& state, const char* language) {
  conversion::jobs::TypesetOptions options;
  options.language = language;
  options.inverted_marks = options.tcy = options.hyphenate = options.autospace = options.emphasis =
      true;
  // Answers true at once without reading any stored setting. It is passed for every language, not
  // just for Thai.
  const conversion::jobs::ThaiSegmentation on = [] { return Result<bool>(true); };
  for (auto _ : state) {
    // A new list for each iteration, so notices do not pile up from one run to the next.
    std::vector<messages::Message> notices;
    // Starts from the text, so parsing is inside this time, unlike in the single passes, which
    // start from a parsed model.
    auto nodes = conversion::jobs::typeset_model(on, corpus_text(), options, notices);
    bench::check(nodes.ok(), "typesetting the corpus");
    benchmark::DoNotOptimize(nodes.value().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_text().size()));
}
BENCHMARK_CAPTURE(typeset, en, "en")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeset, de, "de")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeset, fr, "fr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeset, ja, "ja")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeset, th, "th")->Unit(benchmark::kMillisecond);

void soft_hyphens(benchmark::State& state) {
  // Fetched before the loop, which leaves only the use of the hyphenator in the timing; building
  // it is measured by de_1996_build.
  const auto* hyphenator = conversion::hyphenation::hyphenator("de");
  bench::check(hyphenator != nullptr, "the German hyphenator");
  run_pass(state, [hyphenator](auto& nodes) {
    conversion::text::edit_runs(
        nodes,
        [hyphenator](std::u32string_view run) {
          return conversion::hyphenation::soft_hyphen_edits(run, *hyphenator);
        },
        conversion::hyphenation::hyphenates_inside);
  });
}
BENCHMARK(soft_hyphens)->Unit(benchmark::kMillisecond);

// The marks are looked up once, ahead of the timing, and the lambdas may hold them by reference
// because run_pass finishes before this function returns. The full name conversion::html::typeset
// is needed, since plain typeset here is the benchmark above.
void typography(benchmark::State& state, const char* language) {
  const auto marks = conversion::html::quote_marks(language);
  bench::check(marks.has_value(), "quotation marks of the language");
  run_pass(state, [&marks](auto& nodes) {
    conversion::text::edit_runs(
        nodes, [&marks](std::u32string_view run) { return conversion::html::typeset(run, *marks); },
        conversion::text::always);
  });
}
BENCHMARK_CAPTURE(typography, en, "en")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typography, de, "de")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typography, fr, "fr")->Unit(benchmark::kMillisecond);

void autospace(benchmark::State& state) {
  run_pass(state, [](auto& nodes) { conversion::html::apply_autospace(nodes, "ja"); });
}
BENCHMARK(autospace)->Unit(benchmark::kMillisecond);

void thai_breaks(benchmark::State& state) {
  run_pass(state, [](auto& nodes) {
    conversion::text::edit_runs(nodes, thai::break_edits, conversion::text::always);
  });
}
BENCHMARK(thai_breaks)->Unit(benchmark::kMillisecond);

void emphasis_marks(benchmark::State& state) {
  run_pass(state, [](auto& nodes) { conversion::html::apply_emphasis(nodes, "ja"); });
}
BENCHMARK(emphasis_marks)->Unit(benchmark::kMillisecond);

void tcy(benchmark::State& state) {
  // Unlike the passes that edit in place, this one hands back the list. Moving it in and assigning
  // the result avoids a copy of the whole model within the timed part.
  run_pass(state, [](auto& nodes) { nodes = conversion::html::apply_tcy(std::move(nodes)); });
}
BENCHMARK(tcy)->Unit(benchmark::kMillisecond);

void highlight(benchmark::State& state) {
  run_pass(state, [](auto& nodes) { conversion::html::apply_highlight(nodes, records().code); });
}
BENCHMARK(highlight)->Unit(benchmark::kMillisecond);

void math(benchmark::State& state) {
  run_pass(state, [](auto& nodes) { conversion::html::apply_math(nodes, records().formulas); });
}
BENCHMARK(math)->Unit(benchmark::kMillisecond);

void alerts(benchmark::State& state) {
  run_pass(state, [](auto& nodes) { conversion::html::apply_alerts(nodes, {}); });
}
BENCHMARK(alerts)->Unit(benchmark::kMillisecond);

void footnotes(benchmark::State& state) {
  run_pass(state, [](auto& nodes) { conversion::html::apply_footnotes(nodes, "Footnotes"); });
}
BENCHMARK(footnotes)->Unit(benchmark::kMillisecond);

// Renders the shared model as parsed, with none of the four passes applied. Nothing is edited, so
// no copy and no pause are needed.
void body(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(conversion::html::body(corpus_model()).size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_text().size()));
}
BENCHMARK(body)->Unit(benchmark::kMillisecond);

// The page after all four passes, for one language.
void page(benchmark::State& state, const char* language) {
  // One copy serves all iterations: the four passes run once before the loop, and only the making
  // of the page is timed.
  auto nodes = corpus_model();
  conversion::html::apply_highlight(nodes, records().code);
  conversion::html::apply_math(nodes, records().formulas);
  conversion::html::apply_alerts(nodes, {});
  conversion::html::apply_footnotes(nodes, "Footnotes");
  for (auto _ : state) {
    benchmark::DoNotOptimize(conversion::html::page_with(nodes, {}, 2, true, "", language).size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_text().size()));
}
BENCHMARK_CAPTURE(page, en, "en")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, de, "de")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, fr, "fr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, ja, "ja")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, th, "th")->Unit(benchmark::kMillisecond);

void cmark_gfm_html(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the calls share one folder and rewrite the same file.
  static const bench::Scratch folder;
  const auto path = (folder.path() / "corpus.md").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the command opens the file. Binary mode keeps the bytes as they are.
  std::ofstream(path, std::ios::binary) << corpus_text();
  for (auto _ : state) {
    if (bench::run_quietly({"cmark-gfm", "-e", "table", "-e", "strikethrough", "-e", "tasklist",
                            "-e", "footnotes", "-t", "html", path.c_str()}) != 0) {
      // After SkipWithError the loop has to be left by hand, hence the break.
      state.SkipWithError("cmark-gfm did not run");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus_text().size()));
}
// Wall-clock time, because the work happens in a child process, whose CPU time the benchmark's own
// CPU clock does not see. Starting the process is included.
BENCHMARK(cmark_gfm_html)->UseRealTime()->Unit(benchmark::kMillisecond);

// The direction steps on markup made to defeat them, at 10 kB, 100 kB and 1 MB: the time
// should grow with the size alone.
void hostile_markup(benchmark::State& state, const char* piece) {
  // Whole pieces are added until the size is reached, so the text can run slightly over: "<p " at
  // 10,000 takes 3,334 copies, or 10,002 bytes. The rate uses the real size. An empty piece would
  // never end the loop.
  std::string markup;
  while (markup.size() < static_cast<std::size_t>(state.range(0))) markup += piece;
  for (auto _ : state) {
    benchmark::DoNotOptimize(conversion::html::mark_directions(markup).size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(markup.size()));
}
// No paragraph is ever closed, and a digit is not a strong character in the Unicode bidirectional
// algorithm, so the content settles no direction.
BENCHMARK_CAPTURE(hostile_markup, open_blocks, "<p>1")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
// The text holds no ">" at all, so a search for the end of any tag runs to the end of the input.
BENCHMARK_CAPTURE(hostile_markup, unclosed_openings, "<p ")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hostile_markup, unclosed_tags, "<p>< <x")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
// Each table opens inside the one before it, and the Hebrew letter is strongly right-to-left. At 9
// bytes of UTF-8 a piece, the smallest size already has 1,112 open tables.
BENCHMARK_CAPTURE(hostile_markup, unclosed_tables, "<table>\u05d0")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
// Neither reference ends in a semicolon; the next "&" or "<" cuts it off.
BENCHMARK_CAPTURE(hostile_markup, references, "<li>&#1&amp")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// The language sheet as its first use builds it (the built one is kept; this rebuilds the
// same text).
void language_sheet_build(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(conversion::languages::stylesheet().size());
}
BENCHMARK(language_sheet_build)->Unit(benchmark::kMicrosecond);

// The German hyphenator as its first use builds it from the embedded set.
void de_1996_build(benchmark::State& state) {
  // A view over the embedded bytes with their stated length, so the set is not copied here.
  const std::string_view set(kimbet_hyphenation_de_1996, kimbet_hyphenation_de_1996_size);
  for (auto _ : state) {
    // Calls build directly rather than asking for the hyphenator by language, so each iteration
    // does the full work and drops the result.
    benchmark::DoNotOptimize(conversion::hyphenation::Hyphenator::build(set, "de-1996").patterns());
  }
}
BENCHMARK(de_1996_build)->Unit(benchmark::kMillisecond);

// Results are found by benchmark name. Where find gives null, as for a benchmark left out of the
// run, the line that needs it is skipped.
void summary(const bench::RatioReporter& reporter) {
  for (const char* language : kLanguages) {
    // The text is formatted twice. This call fills in the language and turns the doubled braces
    // into single ones, leaving "{:.2f}" for print_ratio to fill with the ratio.
    reporter.print_ratio(
        fmt::format("typeset/{}", language), "cmark_gfm_html",
        fmt::format("typeset ({}) of 10 MB: {{:.2f}}x the time of cmark-gfm -t html", language));
    if (const auto* run = reporter.find(fmt::format("typeset/{}", language))) {
      std::cout << fmt::format("typeset ({}): {:.1f} MB/s\n", language,
                               kBytes / 1e6 / run->seconds);
    }
  }
  // Each text pass against the pipeline of the language it ran for.
  const std::pair<const char*, const char*> passes[] = {
      {"soft_hyphens", "de"},  {"typography/de", "de"}, {"typography/en", "en"},
      {"typography/fr", "fr"}, {"autospace", "ja"},     {"emphasis_marks", "ja"},
      {"tcy", "ja"},           {"thai_breaks", "th"}};
  // Passes are timed alone on the parsed corpus, not inside the pipeline, so the shares need not
  // add up to 100. A pass of 0.1 s against typesetting of 0.5 s prints 20.0%.
  for (const auto& [pass, language] : passes) {
    const auto* run = reporter.find(pass);
    const auto* typeset = reporter.find(fmt::format("typeset/{}", language));
    if (run && typeset) {
      std::cout << fmt::format("{}: {:.1f}% of typesetting ({})\n", pass,
                               100 * run->seconds / typeset->seconds, language);
    }
  }
  for (const char* language : kLanguages) {
    reporter.print_ratio(
        fmt::format("page/{}", language), "cmark_gfm_html",
        fmt::format("page ({}) of 10 MB: {{:.2f}}x the time of cmark-gfm -t html", language));
  }
  reporter.print_ratio("body", "cmark_gfm_html",
                       "body of 10 MB: {:.2f}x the time of cmark-gfm -t html");
  // The English page is the base for the whole group, so without it none of these shares is
  // printed.
  if (const auto* page = reporter.find("page/en")) {
    for (const char* pass : {"highlight", "math", "alerts", "footnotes", "body"}) {
      if (const auto* run = reporter.find(pass)) {
        std::cout << fmt::format("{}: {:.1f}% of the English page\n", pass,
                                 100 * run->seconds / page->seconds);
      }
    }
    std::cout << fmt::format("page (en): {:.1f} MB/s\n", kBytes / 1e6 / page->seconds);
  }
  // RUSAGE_SELF covers this process and not the cmark-gfm children. The value is the high-water
  // mark of the whole run, cached corpus and model included. Linux gives it in kilobytes, so
  // 204,800 prints as 200 MB.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << fmt::format("peak resident memory: {:.0f} MB\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  // The summary goes in as a callback, since it needs the reporter that holds the finished
  // results.
  return bench::run(argc, argv, summary);
}
