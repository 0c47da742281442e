// The "save" request from request to reply text, through commands::execute on a real data
// folder, beside the bare minimum of a durable replace of the same bytes (bench_support.h),
// at 10 kB, 1 MB and 32 MB. Each round edits the document first (untimed), so that every
// save has a change to write, and after each side times one small durable write more: what
// a save leaves the disk doing after its reply (a second synced commit, a copy written
// ahead) shows there. The two sides alternate round by round, the first swapping every
// round; each size prints the median, least and greatest ratio of the rounds beside the goal.
// Then the first "edit" request straight after the reply of an open or a save, beside a bare
// commit of the rows a first edit stores.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_inputs.h"
#include "bench_journal.h"
#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "engine/engine.h"
#include "support/uuid.h"

namespace {

using Clock = std::chrono::steady_clock;
using kimbet::Engine;
using kimbet::bench::check;
using kimbet::commands::Request;

// The most a save may cost beside the bare replace, at 10 kB and 1 MB.
constexpr double kGoal = 1.2;
// The most the first edit after a save or an open may take beyond a bare commit, at the p99.
constexpr double kFirstEditBeyondMs = 5;

double seconds_of(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string text_of(std::size_t size) {
  std::string text;
  const std::string line = "Kimbet keeps every byte, 日本語 and all.\n";
  while (text.size() < size) text += line;
  text.resize(size);
  kimbet::bench::trim_to_character(text);
  return text;
}

// One engine on a temporary data folder, documents in a folder beside it.
struct Desk {
  Desk() {
    std::filesystem::create_directories(scratch.path() / "notes");
    auto made = Engine::with_open_requests(
        scratch.path() / "data", std::make_shared<kimbet::OpenRequests::element_type>(), {});
    check(made.ok(), "engine");
    engine = std::move(made).value();
  }
  nlohmann::json execute(Request request) const {
    auto reply = kimbet::commands::execute(engine, "main", std::move(request));
    check(reply.ok(), "request");
    return std::move(reply).value();
  }

  kimbet::bench::Scratch scratch;  // outlives the engine, which is declared after it
  std::shared_ptr<Engine> engine;
};

// The one engine of the program's runs.
Desk& desk() {
  static Desk desk;
  return desk;
}

// The edit request that flips the case of the text's first letter, a "K".
Request flip_first(const std::string& id, std::uint64_t revision, std::string& text) {
  text[0] = text[0] == 'K' ? 'k' : 'K';
  return Request{Request::Edit{id, revision, {{0, 1, std::string(1, text[0])}}, std::nullopt}};
}

// One round per iteration: an untimed edit, then the timed save and, each side alike, the
// timed small write after it; against the same bytes written bare. The bookkeeping that
// follows our reply is waited for (untimed) before the round goes on, so that each side
// starts on a quiet disk.
void BM_Save(benchmark::State& state) {
  Desk& desk = ::desk();
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const auto folder = desk.scratch.path() / "notes";
  const auto path = folder / fmt::format("save-{}.md", bytes);
  std::ofstream(path, std::ios::binary) << text_of(bytes);
  const nlohmann::json opened = desk.execute(Request{Request::Open{path}});
  const std::string id = opened["id"].get<std::string>();
  std::uint64_t revision = opened["revision"].get<std::uint64_t>();
  std::string text = text_of(bytes);
  std::vector<double> ours_after, bare_after;

  const auto next_write = [&] {
    const auto start = Clock::now();
    kimbet::bench::bare_durable_write(folder / ".next.tmp", folder / "next.md", "one line\n");
    return seconds_of(start);
  };
  const auto ours = [&] {
    revision = desk.execute(flip_first(id, revision, text))["revision"].get<std::uint64_t>();
    const auto start = Clock::now();
    const std::string reply = desk.execute(Request{Request::Save{id, std::nullopt}}).dump();
    const double taken = seconds_of(start);
    benchmark::DoNotOptimize(reply.size());
    ours_after.push_back(next_write());
    // Any request on the document waits for what the save left to do after its reply.
    desk.execute(Request{Request::Chunk{id, 0, 1}});
    return taken;
  };
  const auto bare = [&] {
    const auto start = Clock::now();
    kimbet::bench::bare_durable_write(folder / ".bare.tmp", folder / "bare.md", text);
    const double taken = seconds_of(start);
    bare_after.push_back(next_write());
    return taken;
  };

  const auto [saved, floor] = kimbet::bench::alternate(state, ours, bare);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < saved.size(); ++i) ratios.push_back(saved[i] / floor[i]);
  state.counters["ours_s"] = kimbet::bench::median(saved);
  state.counters["bare_s"] = kimbet::bench::median(floor);
  state.counters["ours_next_s"] = kimbet::bench::median(ours_after);
  state.counters["bare_next_s"] = kimbet::bench::median(bare_after);
  kimbet::bench::spread(state, "ratio", ratios);
}
BENCHMARK(BM_Save)
    ->ArgName("bytes")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Arg(32'000'000)
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first edit request on a clean document of `bytes` bytes, sent as soon as the reply of
// its open (`save` 0) or of its save (`save` 1) came, request to reply text; against a bare
// commit of the rows a first edit stores (kimbet::bench::BareJournal) on the same disk. One
// round per iteration, the two sides' order swapping every round. After the open the
// document is closed again, unsaved edit discarded; after the save the next round's untimed
// edit makes it dirty for the next save. A chunk request after the timed edit waits for what
// the save left to do after its reply, so that every round starts on the same footing.
// Counters: each side's median and p99, the p99 beyond the bare commit's p99, and the
// median, least and greatest of the rounds' differences.
void BM_FirstEdit(benchmark::State& state) {
  Desk& desk = ::desk();
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const bool after_save = state.range(1) == 1;
  const auto folder = desk.scratch.path() / "notes";
  const auto path = folder / fmt::format("first-{}-{}.md", bytes, after_save ? "save" : "open");
  std::string text = text_of(bytes);
  std::ofstream(path, std::ios::binary) << text;
  kimbet::bench::BareJournal bare(folder /
                                  fmt::format("bare-{}-{}.sqlite3", bytes, state.range(1)));
  const std::string changes = R"([{"from":0,"to":1,"insert":"k"}])";

  std::string id;
  std::uint64_t revision = 0;
  const auto open = [&] {
    const nlohmann::json opened = desk.execute(Request{Request::Open{path}});
    id = opened["id"].get<std::string>();
    revision = opened["revision"].get<std::uint64_t>();
  };
  if (after_save) open();
  const auto ours = [&] {
    if (after_save) {
      revision = desk.execute(flip_first(id, revision, text))["revision"].get<std::uint64_t>();
      desk.execute(Request{Request::Save{id, std::nullopt}});
    } else {
      open();
    }
    const auto start = Clock::now();
    const std::string reply = desk.execute(flip_first(id, revision, text)).dump();
    const double taken = seconds_of(start);
    benchmark::DoNotOptimize(reply.size());
    revision += 1;
    desk.execute(Request{Request::Chunk{id, 0, 1}});
    if (!after_save) {
      desk.execute(Request{Request::Close{id, true}});
      text[0] = 'K';  // the file's text again
    }
    return taken;
  };
  const auto floor = [&] {
    const std::string key = kimbet::support::uuid_v4();
    const auto start = Clock::now();
    bare.begin(key, kimbet::bench::kBareMetadata, changes);
    const double taken = seconds_of(start);
    bare.clear(key);
    return taken;
  };

  const auto [first, bare_commit] = kimbet::bench::alternate(state, ours, floor);
  if (after_save) desk.execute(Request{Request::Close{id, true}});
  std::vector<double> beyond;
  for (std::size_t round = 0; round < first.size(); ++round)
    beyond.push_back((first[round] - bare_commit[round]) * 1e3);
  state.counters["first_ms"] = kimbet::bench::median(first) * 1e3;
  state.counters["first_p99_ms"] = kimbet::bench::percentile(first, 0.99) * 1e3;
  state.counters["bare_ms"] = kimbet::bench::median(bare_commit) * 1e3;
  state.counters["bare_p99_ms"] = kimbet::bench::percentile(bare_commit, 0.99) * 1e3;
  state.counters["beyond_p99_ms"] = state.counters["first_p99_ms"] - state.counters["bare_p99_ms"];
  kimbet::bench::spread(state, "beyond_ms", beyond);
}
BENCHMARK(BM_FirstEdit)
    ->ArgNames({"bytes", "save"})
    ->ArgsProduct({{10'000, 1'000'000, 32'000'000}, {0, 1}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void print_table(const kimbet::bench::RatioReporter& reporter) {
  std::cout << fmt::format("\n{:<22} {:>9} {:>9} {:>7} {:>15} {:>6} {:>5} {:>12} {:>12}\n",
                           "save / bare", "ours ms", "bare ms", "ratio", "[min-max]", "goal", "",
                           "next ours ms", "next bare ms");
  for (const auto& [name, figures] : reporter.runs()) {
    if (!name.starts_with("BM_Save")) continue;
    const auto& c = figures.counters;
    const double ratio = c.at("ratio");
    // The goal is the small and middle sizes'; at 32 MB the row is given for its figures.
    const bool judged = !name.ends_with("32000000");
    std::cout << fmt::format(
        "{:<22} {:>9.2f} {:>9.2f} {:>7.2f} [{:>5.2f}-{:>5.2f}] {:>6} {:>5} {:>12.2f} {:>12.2f}\n",
        name, c.at("ours_s") * 1e3, c.at("bare_s") * 1e3, ratio, c.at("ratio_min"),
        c.at("ratio_max"), judged ? fmt::format("<={:.1f}", kGoal) : "-",
        judged ? (ratio <= kGoal ? "met" : "miss") : "", c.at("ours_next_s") * 1e3,
        c.at("bare_next_s") * 1e3);
  }
  std::cout << fmt::format("\n{:<30} {:>9} {:>9} {:>9} {:>9} {:>10} {:>22} {:>6} {:>5}\n",
                           "first edit (ms)", "ours p50", "ours p99", "bare p50", "bare p99",
                           "p99 beyond", "beyond [min-max]", "goal", "");
  for (const auto& [name, figures] : reporter.runs()) {
    if (!name.starts_with("BM_FirstEdit")) continue;
    const auto& c = figures.counters;
    const double beyond = c.at("beyond_p99_ms");
    std::cout << fmt::format(
        "{:<30} {:>9.2f} {:>9.2f} {:>9.2f} {:>9.2f} {:>10.2f} {:>7.2f} [{:>5.2f}-{:>6.2f}] "
        "{:>6} {:>5}\n",
        name, c.at("first_ms"), c.at("first_p99_ms"), c.at("bare_ms"), c.at("bare_p99_ms"), beyond,
        c.at("beyond_ms"), c.at("beyond_ms_min"), c.at("beyond_ms_max"),
        fmt::format("<={:.0f}", kFirstEditBeyondMs), beyond <= kFirstEditBeyondMs ? "met" : "miss");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, print_table);
}
