// The cost of one edit batch, split the way the edit request pays it: the journal (the
// batch logged in the recovery database before the text changes) and the splice with its
// local word and letter recount. One-character batches and 1,000-change batches, on a
// 1 MiB and a 100 MiB document; the splice figures should stay flat as the document grows.
// Beside them, a bare sqlite3 commit of the same row with the same pragmas, and the first
// batch on an untitled document, whose base copy is written ahead with no saved file to
// stand for it, against a bare commit of the rows it stores (the first edit request after
// the open or save of a file is save.cpp's).

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_journal.h"
#include "bench_support.h"
#include "database/database.h"
#include "document/document.h"
#include "document/edit.h"
#include "document/store.h"
#include "schema/schema.h"
#include "support/uuid.h"

namespace {

using Clock = std::chrono::steady_clock;
using kimbet::bench::check;
using kimbet::bench::Scratch;
using kimbet::edits::Change;

constexpr std::size_t kMiB = 1 << 20;

// A text of about `bytes` bytes: English and Han prose in lines, built from one repeated
// block so that a 100 MiB rope costs little to make.
kimbet::support::Rope prose(std::size_t bytes) {
  std::string block;
  std::mt19937 random(1);
  const char* words[] = {"the ",  "writer ", "keeps ", "every ", "draft ",
                         "safe ", "中文",    "写作 ",  "and ",   "\n"};
  while (block.size() < 65'536) block += words[random() % std::size(words)];
  kimbet::support::Rope::Builder builder;
  for (std::size_t made = 0; made < bytes; made += block.size()) builder.append(block);
  return builder.finish();
}

void report(benchmark::State& state, const char* name, const std::vector<double>& samples) {
  state.counters[fmt::format("{}_p50_us", name)] = kimbet::bench::percentile(samples, 0.5);
  state.counters[fmt::format("{}_p99_us", name)] = kimbet::bench::percentile(samples, 0.99);
}

double micros(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// Batches of `changes` one-character inserts at random places on a document of `mib` MiB:
// the journal (validate and log, as apply does before touching the text) and the splice
// with its recount are timed apart.
void BM_Edit(benchmark::State& state) {
  const auto mib = static_cast<std::size_t>(state.range(0));
  const auto changes = static_cast<std::size_t>(state.range(1));
  Scratch folder;
  auto database = kimbet::database::Database::open(folder.path(), kimbet::schema::all()).value();
  auto document = kimbet::document::Document::create(std::nullopt).value();
  document.text = prose(mib * kMiB);
  // The journal already started, as for every batch but the first after a save.
  check(kimbet::document::apply(document, database, 0, {}).ok(), "apply");
  kimbet::document::Counts counts = document.counts();

  std::mt19937_64 random(2);
  std::vector<double> journal, splice;
  for (auto _ : state) {
    std::vector<std::size_t> places(changes);
    for (auto& place : places) place = random() % document.text.chars();
    std::sort(places.begin(), places.end());
    std::vector<Change> batch;
    for (const std::size_t place : places) {
      const std::uint64_t at = document.text.utf16_of_char(place);
      batch.push_back({at, at, "e"});
    }
    const auto start = Clock::now();
    check(kimbet::document::validate(document.text, batch).ok(), "validate");
    check(kimbet::document::store::append(database, document.id, document.revision + 1, batch)
              .value(),
          "append");
    const auto logged = Clock::now();
    check(kimbet::document::splice(document.text, batch, &counts.tally, &counts.letters).ok(),
          "splice");
    const auto spliced = Clock::now();
    ++document.revision;
    journal.push_back(micros(start, logged));
    splice.push_back(micros(logged, spliced));
  }
  report(state, "journal", journal);
  report(state, "splice", splice);
}
BENCHMARK(BM_Edit)
    ->ArgNames({"MiB", "changes"})
    ->Args({1, 1})
    ->Args({100, 1})
    ->Args({1, 1000})
    ->Args({100, 1000})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The most the first batch after an open or a save may cost beyond a bare commit of the
// same rows, at the 99th percentile.
constexpr double kFirstBeyondUs = 5'000;

// The first batch on a clean untitled document of `mib` MiB, as its open (`save` 0) or a
// save (`save` 1) leaves it, against a bare commit of the same rows: with no file to stand
// for the copy, a batch that comes while it is written waits for it. One round per iteration,
// each side after its own pause of `think_ms` (the writer's first keystroke comes that
// long after the open or save), the two sides' order swapping every round. The save ends
// by dropping the journal and writing the copy ahead, which is what is done here; the
// bare side drops its rows the same way. A second batch after ours gives the cost of any
// later one. Counters: each side's percentiles, the p99 beyond the bare commit's p99, and
// the median, least and greatest of the rounds' differences.
void BM_FirstEdit(benchmark::State& state) {
  const auto mib = static_cast<std::size_t>(state.range(0));
  const bool after_save = state.range(1) == 1;
  const auto think = std::chrono::milliseconds(state.range(2));
  Scratch folder;
  auto database = kimbet::database::Database::open(folder.path(), kimbet::schema::all()).value();
  kimbet::bench::BareJournal bare(folder.path() / "bare.sqlite3");
  const kimbet::support::Rope text = prose(mib * kMiB);
  std::vector<double> later;

  const auto ours = [&] {
    auto document = kimbet::document::Document::create(std::nullopt).value();
    document.text = text;
    if (after_save) {
      check(kimbet::document::apply(document, database, 0, {}).ok(), "apply");
      document.saved_revision = document.revision;
      check(kimbet::document::store::clear_recovery(database, document.id).ok(), "clear");
      document.journaled = false;
    }
    (void)document.info();  // counted, as the open's reply counts it
    kimbet::document::write_base_ahead(document, database);
    std::this_thread::sleep_for(think);
    const std::uint64_t at = document.text.utf16() / 2;
    std::vector<double> taken;
    for (int batch = 0; batch < 2; ++batch) {
      const auto start = Clock::now();
      check(kimbet::document::apply(document, database, document.revision, {{at, at, "e"}}).ok(),
            "apply");
      taken.push_back(micros(start, Clock::now()));
    }
    check(kimbet::document::store::clear_recovery(database, document.id).ok(), "clear");
    later.push_back(taken[1]);
    return taken[0];
  };
  const auto floor_side = [&] {
    const std::string id = kimbet::support::uuid_v4();
    const std::string changes =
        fmt::format(R"([{{"from":{0},"to":{0},"insert":"e"}}])", text.utf16() / 2);
    if (after_save) {
      bare.begin(id, kimbet::bench::kBareMetadata, "[]");
      bare.clear(id);
    }
    std::this_thread::sleep_for(think);
    const auto start = Clock::now();
    bare.begin(id, kimbet::bench::kBareMetadata, changes);
    const double taken = micros(start, Clock::now());
    bare.clear(id);
    return taken;
  };

  const auto [first, floor] = kimbet::bench::alternate(state, ours, floor_side);
  std::vector<double> beyond;
  for (std::size_t round = 0; round < first.size(); ++round)
    beyond.push_back(first[round] - floor[round]);
  report(state, "first", first);
  report(state, "later", later);
  report(state, "bare", floor);
  state.counters["beyond_p99_us"] =
      kimbet::bench::percentile(first, 0.99) - kimbet::bench::percentile(floor, 0.99);
  kimbet::bench::spread(state, "beyond_us", beyond);
}
BENCHMARK(BM_FirstEdit)
    ->ArgNames({"MiB", "save", "think_ms"})
    ->Args({1, 0, 50})
    ->Args({1, 1, 50})
    ->Args({100, 0, 1000})
    ->Args({100, 1, 1000})
    ->Args({100, 0, 0})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One journal row committed through bare sqlite3: the same pragmas, table and statement,
// prepared once.
void BM_RawCommit(benchmark::State& state) {
  Scratch folder;
  sqlite3* handle = nullptr;
  check(sqlite3_open((folder.path() / "raw.sqlite3").c_str(), &handle) == SQLITE_OK, "open");
  check(
      sqlite3_exec(handle,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"
                   "CREATE TABLE recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL);"
                   "CREATE TABLE edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE,"
                   " revision INTEGER NOT NULL, changes TEXT NOT NULL, at INTEGER, PRIMARY "
                   "KEY(id,revision));"
                   "INSERT INTO recovery VALUES('doc','{}')",
                   nullptr, nullptr, nullptr) == SQLITE_OK,
      "schema");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(
            handle,
            "INSERT OR IGNORE INTO edits(id,revision,changes,at) VALUES('doc',?1,?2,unixepoch())",
            -1, &insert, nullptr) == SQLITE_OK,
        "prepare");
  const std::string row = R"([{"from":1200,"to":1200,"insert":"e"}])";
  std::vector<double> commit;
  std::int64_t revision = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    sqlite3_bind_int64(insert, 1, ++revision);
    sqlite3_bind_text(insert, 2, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
    check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    sqlite3_reset(insert);
    commit.push_back(micros(start, Clock::now()));
  }
  sqlite3_finalize(insert);
  sqlite3_close(handle);
  report(state, "commit", commit);
}
BENCHMARK(BM_RawCommit)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The table of the edit batches' percentiles, each journal beside the bare commit.
void print_table(const kimbet::bench::RatioReporter& reporter) {
  const auto* bare = reporter.find("BM_RawCommit");
  const double raw = bare ? bare->counters.at("commit_p50_us") : 0;
  std::cout << fmt::format("\n{:<36} {:>12} {:>12} {:>12} {:>12} {:>14}\n", "batch (µs)",
                           "journal p50", "journal p99", "splice p50", "splice p99",
                           "journal / raw");
  for (const auto& [name, figures] : reporter.runs()) {
    if (!name.starts_with("BM_Edit")) continue;
    const auto& counters = figures.counters;
    std::cout << fmt::format("{:<36} {:>12.1f} {:>12.1f} {:>12.1f} {:>12.1f} {:>14.2f}\n", name,
                             counters.at("journal_p50_us"), counters.at("journal_p99_us"),
                             counters.at("splice_p50_us"), counters.at("splice_p99_us"),
                             raw > 0 ? counters.at("journal_p50_us") / raw : 0.0);
  }
  if (raw > 0)
    std::cout << fmt::format("{:<36} {:>12.1f} (bare sqlite3 commit p50)\n", "BM_RawCommit", raw);
  std::cout << fmt::format("\n{:<44} {:>10} {:>10} {:>10} {:>10} {:>10} {:>11} {:>26} {:>8}\n",
                           "first batch (µs)", "first p50", "first p99", "bare p50", "bare p99",
                           "later p50", "p99 beyond", "rounds' beyond [min-max]", "goal");
  for (const auto& [name, figures] : reporter.runs()) {
    if (!name.starts_with("BM_FirstEdit")) continue;
    const auto& c = figures.counters;
    const double beyond = c.at("beyond_p99_us");
    std::cout << fmt::format(
        "{:<44} {:>10.0f} {:>10.0f} {:>10.0f} {:>10.0f} {:>10.0f} {:>11.0f} {:>8.0f} "
        "[{:>6.0f}-{:>6.0f}] <{:>6.0f} {}\n",
        name, c.at("first_p50_us"), c.at("first_p99_us"), c.at("bare_p50_us"), c.at("bare_p99_us"),
        c.at("later_p50_us"), beyond, c.at("beyond_us"), c.at("beyond_us_min"),
        c.at("beyond_us_max"), kFirstBeyondUs, beyond < kFirstBeyondUs ? "met" : "miss");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, print_table);
}
