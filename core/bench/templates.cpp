// Export templates, each beside its floor in the same run: decoding the eighteen built-in
// texts and the defaults beside nlohmann::json::parse of the same bytes; the look of an
// export with a date line (Gregorian and Umm al-Qura); ICU's Umm al-Qura calendar beside the
// walk of the published month table; "exportTemplates" through the request road beside
// "settings".

#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "commands/request_task.h"
#include "conversion/hijri/hijri.h"
#include "conversion/templates/catalogue.h"
#include "conversion/templates/defaults.h"
#include "conversion/templates/look.h"
#include "engine/engine.h"
#include "hijri/table_walk.h"

// The array is declared without a size, so its length is known only from the terminating null: the
// std::string_view made from it in defaults_nlohmann stops there. The definition must have C
// linkage too, or the symbol will not be found at link time.
extern "C" const char kimbet_template_defaults[];

namespace {

using kimbet::bench::check;
using kimbet::commands::Request;
namespace templates = kimbet::conversion::templates;
namespace hijri = kimbet::conversion::hijri;

// One iteration decodes the whole catalogue, so the reported time is for all the texts together
// and not for one. catalogue_nlohmann loops over the same list in the same way, which keeps the
// ratio of the two meaningful.
void catalogue_decode(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view text : templates::BUILT_IN()) {
      auto decoded = templates::decode(text);
      check(decoded.ok(), "decode");
      benchmark::DoNotOptimize(decoded);
    }
  }
}

void catalogue_nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    for (std::string_view text : templates::BUILT_IN()) {
      // Needs no check of its own, because nlohmann's parse throws on malformed text.
      auto parsed = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(parsed);
    }
  }
}

void defaults_parse(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = templates::Defaults::parse(kimbet_template_defaults);
    check(parsed.ok(), "defaults");
    benchmark::DoNotOptimize(parsed);
  }
}

void defaults_nlohmann(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = nlohmann::json::parse(std::string_view(kimbet_template_defaults));
    benchmark::DoNotOptimize(parsed);
  }
}

// The template is looked up once, before the timed loop, so only building the look is measured.
// The two captures differ in both tag and template, and their ratio therefore covers more than the
// calendar alone.
void look_dated(benchmark::State& state, const char* tag, const char* id) {
  const templates::Template* chosen = templates::find(id);
  check(chosen != nullptr, "find");
  for (auto _ : state) {
    auto look = templates::Look::create(tag, chosen, "2026-10-08");
    // Without this, a template that yields no date line would be timed as a cheaper look and the
    // ratio would say nothing about dates.
    check(look.date.has_value(), "date line");
    benchmark::DoNotOptimize(look);
  }
}

// One day after another across the published table, so that both walk far.
void umm_al_qura_icu(benchmark::State& state) {
  std::int64_t offset = 0;
  for (auto _ : state) {
    // The remainder keeps the day within January 2000: offset 0 gives day 1, offset 30 gives day
    // 31, and offset 31 starts again at day 1.
    const auto day = hijri::umm_al_qura(2000, 1, static_cast<std::uint32_t>(1 + offset % 31));
    benchmark::DoNotOptimize(day);
    ++offset;
  }
}

void umm_al_qura_walk(benchmark::State& state) {
  std::int64_t offset = 0;
  for (auto _ : state) {
    // Adds 0 to 30 to the Julian day of 1 January 2000, so both benchmarks visit the same 31 days
    // in the same order.
    const auto day = hijri::oracle::walk(hijri::julian_day(2000, 1, 1) + offset % 31);
    benchmark::DoNotOptimize(day);
    ++offset;
  }
}

struct Road {
  Road() {
    auto made = kimbet::Engine::with_open_requests(
        scratch.path() / "data", std::make_shared<kimbet::OpenRequests::element_type>(), {});
    check(made.ok(), "engine");
    // Moves the engine out of the result, which is valid only after the check above has passed.
    engine = std::move(made).value();
  }
  kimbet::bench::Scratch scratch;  // outlives the engine, which is declared after it
  std::shared_ptr<kimbet::Engine> engine;
};

// The engine is built on the first call and then shared by both request benchmarks, so neither
// pays for starting one inside its timed loop.
Road& road() {
  static Road shared;
  return shared;
}

// After one untimed request, so that the catalogue's one load is not counted.
void request(benchmark::State& state, Request::Kinds kind) {
  check(kimbet::commands::execute(road().engine, "main", Request{kind}).ok(), "first request");
  for (auto _ : state) {
    auto result = kimbet::commands::execute(road().engine, "main", Request{kind});
    check(result.ok(), "request");
    // Turning the reply into text is timed as well, so a large reply costs more here than a small
    // one.
    const std::string text = kimbet::commands::reply_text(*result);
    benchmark::DoNotOptimize(text.data());
  }
}

BENCHMARK(catalogue_decode);
BENCHMARK(catalogue_nlohmann);
BENCHMARK(defaults_parse);
BENCHMARK(defaults_nlohmann);
BENCHMARK_CAPTURE(look_dated, gregorian, "pt-BR", "abnt");
BENCHMARK_CAPTURE(look_dated, umm_al_qura, "ar-SA", "arabic-letter");
BENCHMARK(umm_al_qura_icu);
BENCHMARK(umm_al_qura_walk);
BENCHMARK_CAPTURE(request, export_templates, Request::ExportTemplates{});
BENCHMARK_CAPTURE(request, settings, Request::Settings{});

}  // namespace

int main(int argc, char** argv) {
  // The names must match the registered ones exactly; a capture is named function/case, as in
  // "look_dated/gregorian".
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("catalogue_decode", "catalogue_nlohmann",
                         "decoding the 18 templates / nlohmann::json::parse of them: {:.2f}");
    reporter.print_ratio("defaults_parse", "defaults_nlohmann",
                         "decoding the defaults / nlohmann::json::parse of them: {:.2f}");
    reporter.print_ratio("look_dated/umm_al_qura", "look_dated/gregorian",
                         "a look with an Umm al-Qura date line / with a Gregorian one: {:.2f}");
    reporter.print_ratio("umm_al_qura_icu", "umm_al_qura_walk",
                         "ICU's Umm al-Qura day / the walk of the month table: {:.2f}");
    reporter.print_ratio("request/export_templates", "request/settings",
                         "\"exportTemplates\" / \"settings\" through the request road: {:.2f}");
  });
}
