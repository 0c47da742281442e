// Request decoding beside a plain nlohmann::json::parse of the same text, for each shape a
// request takes: a small "open"; an "open" carrying a member nested 100 levels deep (skipped by
// the decoder, read by both); an "openUntitled" of 4 MiB of text without escapes and one
// with many; an "edit" of 10,000 changes carrying 4 MiB of inserted text; an "edit" of
// 50,000 small changes (about 2.4 MB, where the cost per change counts most); and an
// "assetImport" carrying 11 MB of base64. Decoding parses with the strict reader (members
// in order, positions, repeats) and then builds the typed request.
//
// Each iteration is one round of both sides, their order swapping every round; a round
// repeats a small text until it holds some 4 MB, so that the clock sees more than one call.
// The table at the end gives each side's median, the median, least and greatest ratio of
// the rounds, and the goal.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "commands/decode/request.h"

namespace {

using Clock = std::chrono::steady_clock;

// The most decoding may cost beside the plain parse, for every shape.
constexpr double kGoal = 1.0;

constexpr std::string_view kId = "0b7f3c2e-5d1a-4c8e-9f00-2a6b7c8d9e10";

std::string open_request() {
  return R"({"type":"open","path":"/home/writer/Notes/Reise nach Kyōto/Tag 3.md"})";
}

std::string nested_request() {
  // Each step opens an object and an array, or an array: 100 levels with the request's own.
  constexpr int kSteps = 66;
  std::string text = R"({"type":"open","path":"/home/writer/a.md","layout":)";
  for (int i = 0; i < kSteps; ++i) text += i % 2 == 0 ? R"({"pane":[1,)" : "[";
  text += "true";
  for (int i = kSteps - 1; i >= 0; --i) text += i % 2 == 0 ? "]}" : "]";
  return text + "}";
}

// 4 MiB of Markdown in a string, its line breaks and quotation marks escaped or left out.
std::string untitled_request(bool escaped) {
  constexpr std::size_t kText = 4 * 1024 * 1024;
  const std::string line = escaped ? R"(Ein \"Absatz\" mit Umlauten: äöü und Zeilenende\n)"
                                   : "Ein Absatz mit Umlauten: äöü ohne Zeilenende. ";
  std::string text = R"({"type":"openUntitled","text":")";
  while (text.size() < kText) text += line;
  return text + R"("})";
}

std::string edit_request() {
  constexpr std::size_t kChanges = 10000;
  constexpr std::size_t kInserted = 4 * 1024 * 1024;
  // Mostly ASCII with a line break, a quotation mark and some two-byte letters.
  std::string piece = "Ein Absatz mit Umlauten: äöü, \\\"Zitat\\\" und Zeilenende\\n";
  std::string insert;
  while (insert.size() < kInserted / kChanges) insert += piece;
  insert.resize(kInserted / kChanges);
  while (!insert.empty() && (insert.back() == '\\' || (insert.back() & 0xC0) == 0xC0))
    insert.pop_back();
  std::string text = fmt::format(R"({{"type":"edit","id":"{}","revision":41,"changes":[)", kId);
  for (std::size_t i = 0; i < kChanges; ++i) {
    if (i > 0) text += ',';
    fmt::format_to(std::back_inserter(text), R"({{"from":{},"to":{},"insert":"{}"}})", i * 500,
                   i * 500 + 3, insert);
  }
  text += R"(],"authorship":[{"from":0,"to":12,"at":1718000000}]})";
  return text;
}

std::string small_edit_request() {
  constexpr std::size_t kChanges = 50000;
  std::string text = fmt::format(R"({{"type":"edit","id":"{}","revision":41,"changes":[)", kId);
  for (std::size_t i = 0; i < kChanges; ++i) {
    if (i > 0) text += ',';
    fmt::format_to(std::back_inserter(text), R"({{"from":{},"to":{},"insert":"{}"}})",
                   1000000 + i * 7, 1000000 + i * 7 + (i % 3), i % 5 == 0 ? "\\n" : "word");
  }
  text += "]}";
  return text;
}

std::string asset_request() {
  constexpr std::size_t kBase64 = 11 * 1000 * 1000;
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = fmt::format(
      R"({{"type":"assetImport","id":"{}","input":{{"kind":"bytes","name":"picture.png","base64":")",
      kId);
  text.reserve(text.size() + kBase64 + 8);
  for (std::size_t i = 0; i < kBase64; ++i) text += kAlphabet[(i * 7 + i / 64) % 64];
  text += R"("}})";
  return text;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One round per iteration: `repeats` decodes and as many plain parses, in alternating order.
void compare(benchmark::State& state, std::string (*make)()) {
  const std::string text = make();
  constexpr std::size_t kRoundBytes = 4'000'000;
  const std::size_t repeats = std::max<std::size_t>(1, kRoundBytes / text.size());
  const auto ours = [&] {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < repeats; ++i) {
      auto request = kimbet::commands::decode_request_text(text);
      kimbet::bench::check(request.ok(), "decoding");
      benchmark::DoNotOptimize(request);
    }
    return seconds_since(start);
  };
  const auto peer = [&] {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < repeats; ++i) {
      auto tree = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(tree);
    }
    return seconds_since(start);
  };
  const auto [our_rounds, peer_rounds] = kimbet::bench::alternate(state, ours, peer);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < our_rounds.size(); ++i)
    ratios.push_back(our_rounds[i] / peer_rounds[i]);
  const double per_round = static_cast<double>(repeats);
  state.counters["ours_s"] = kimbet::bench::median(our_rounds) / per_round;
  state.counters["peer_s"] = kimbet::bench::median(peer_rounds) / per_round;
  kimbet::bench::spread(state, "ratio", ratios);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * 2 * repeats * text.size()));
}

std::string untitled_plain() {
  return untitled_request(false);
}
std::string untitled_escaped() {
  return untitled_request(true);
}

#define KIMBET_SHAPE(name, make) \
  BENCHMARK_CAPTURE(compare, name, make)->Iterations(11)->Unit(benchmark::kMillisecond)

KIMBET_SHAPE(open, open_request);
KIMBET_SHAPE(nested, nested_request);
KIMBET_SHAPE(untitled_plain, untitled_plain);
KIMBET_SHAPE(untitled_escaped, untitled_escaped);
KIMBET_SHAPE(edit, edit_request);
KIMBET_SHAPE(small_edits, small_edit_request);
KIMBET_SHAPE(asset_import, asset_request);

void print_table(const kimbet::bench::RatioReporter& reporter) {
  std::cout << fmt::format("\n{:<22} {:>10} {:>10} {:>7} {:>15} {:>6}\n", "decode / parse",
                           "ours ms", "parse ms", "ratio", "[min-max]", "goal");
  for (const auto& [name, figures] : reporter.runs()) {
    const auto& c = figures.counters;
    if (!c.contains("ratio")) continue;
    const double ratio = c.at("ratio");
    std::cout << fmt::format(
        "{:<22} {:>10.4f} {:>10.4f} {:>7.2f} [{:>5.2f}-{:>5.2f}] <={:.2f} {}\n", name,
        c.at("ours_s") * 1e3, c.at("peer_s") * 1e3, ratio, c.at("ratio_min"), c.at("ratio_max"),
        kGoal, ratio <= kGoal ? "met" : "miss");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, print_table);
}
