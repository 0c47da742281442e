// write_checked against the bare minimum of a durable replace (bench_support.h) on the
// same texts in the same run: a rope's pieces, as a save hands them over, against one
// buffer written whole. The two sides alternate round by round, the first swapping every
// round, since the device's flush times drift on a shared machine; each size prints the
// median, least and greatest ratio of the rounds beside the goal.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "bench_support.h"
#include "document/save.h"
#include "filesystem/write.h"
#include "support/rope.h"

namespace {

using Clock = std::chrono::steady_clock;
using kimbet::filesystem::Expected;
using kimbet::filesystem::Stamp;

// The most write_checked may cost beside the bare replace.
constexpr double kGoal = 1.2;

// The folder of the files of this run.
const std::filesystem::path& folder() {
  static const kimbet::bench::Scratch scratch;
  return scratch.path();
}

std::string text_of(std::size_t size) {
  std::string text;
  const std::string line = "Kimbet keeps every byte, 日本語 and all.\n";
  while (text.size() < size) text += line;
  text.resize(size);
  kimbet::bench::trim_to_character(text);
  return text;
}

double seconds_of(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// One round per iteration: a checked write of the rope's pieces and a bare replace of the
// same bytes, in alternating order. Counters: the median seconds of each side and the
// median, least and greatest ratio of the rounds.
void BM_Replace(benchmark::State& state) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  const kimbet::support::Rope rope(text);
  const std::vector<std::string_view> pieces = kimbet::document::pieces(rope);
  const auto checked_path = folder() / "checked.md";
  const auto bare_path = folder() / "bare.md";
  const auto bare_temporary = folder() / ".tmpbare00";
  auto first = kimbet::filesystem::write_encoded(checked_path, pieces, false, "LF", "UTF-8");
  kimbet::bench::check(first.ok(), "first write");
  Stamp stamp = first->stamp;
  std::string digest = first->digest.value_or("");

  const auto checked = [&] {
    const auto start = Clock::now();
    const Expected expected{&stamp, digest, nullptr};
    auto written =
        kimbet::filesystem::write_checked(checked_path, pieces, false, "LF", "UTF-8", expected);
    kimbet::bench::check(written.ok(), "write_checked");
    stamp = written->stamp;
    digest = written->digest.value_or("");
    return seconds_of(start);
  };
  const auto bare = [&] {
    const auto start = Clock::now();
    kimbet::bench::bare_durable_write(bare_temporary, bare_path, text);
    return seconds_of(start);
  };

  const auto [ours, floor] = kimbet::bench::alternate(state, checked, bare);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / floor[i]);
  state.counters["ours_s"] = kimbet::bench::median(ours);
  state.counters["bare_s"] = kimbet::bench::median(floor);
  kimbet::bench::spread(state, "ratio", ratios);
}
BENCHMARK(BM_Replace)
    ->ArgName("bytes")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Arg(32'000'000)
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void print_table(const kimbet::bench::RatioReporter& reporter) {
  std::cout << fmt::format("\n{:<28} {:>10} {:>10} {:>7} {:>15} {:>6}\n", "write_checked / bare",
                           "ours ms", "bare ms", "ratio", "[min-max]", "goal");
  for (const auto& [name, figures] : reporter.runs()) {
    if (!name.starts_with("BM_Replace")) continue;
    const auto& c = figures.counters;
    const double ratio = c.at("ratio");
    std::cout << fmt::format(
        "{:<28} {:>10.2f} {:>10.2f} {:>7.2f} [{:>5.2f}-{:>5.2f}] <={:.2f} {}\n", name,
        c.at("ours_s") * 1e3, c.at("bare_s") * 1e3, ratio, c.at("ratio_min"), c.at("ratio_max"),
        kGoal, ratio <= kGoal ? "met" : "miss");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, print_table);
}
