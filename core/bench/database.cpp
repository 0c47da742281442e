// The per-keystroke cost of the recovery journal and the cost of one file-index batch,
// beside the same inserts through bare sqlite3 with the same pragmas, in the same run.
// Every commit is synced (WAL, synchronous=FULL), so the syncs should dominate both. Then
// the keystrokes of several windows at once, whose journal rows share commits, against
// those of one window.

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_support.h"
#include "database/database.h"
#include "document/store.h"
#include "schema/schema.h"
#include "search/store.h"

namespace {

using kimbet::bench::check;
using kimbet::bench::Scratch;
using kimbet::database::Database;

constexpr int kBatch = 256;

Database open(const std::filesystem::path& folder) {
  auto database = Database::open(folder, kimbet::schema::all());
  if (!database) {
    std::cerr << database.error().debug() << '\n';
    std::abort();
  }
  return std::move(database).value();
}

void BM_RecoveryAppend(benchmark::State& state) {
  Scratch folder;
  auto database = open(folder.path());
  kimbet::document::Recovery recovery;
  recovery.id = "0b6f0b9e-2d55-4c3a-9d0e-6a8f1c2b3d4e";
  recovery.name = "draft.md";
  recovery.eol = "LF";
  const std::vector<kimbet::edits::Change> keystroke{{1200, 1200, "e"}};
  std::uint64_t revision = 1;
  check(kimbet::document::store::begin_with(database, recovery, revision, keystroke).value(),
        "begin_with");
  for (auto _ : state)
    check(kimbet::document::store::append(database, recovery.id, ++revision, keystroke).value(),
          "append");
}
BENCHMARK(BM_RecoveryAppend)->UseRealTime();

void BM_IndexBatch(benchmark::State& state) {
  Scratch folder;
  auto database = open(folder.path());
  std::vector<kimbet::search::store::IndexEntry> entries;
  for (int i = 0; i < kBatch; ++i)
    entries.push_back({fmt::format("/home/writer/notes/chapter-{:03}.md", i), 4096});
  int round = 0;
  for (auto _ : state)
    check(kimbet::search::store::index_batch(database,
                                             fmt::format("/home/writer/notes/{}", ++round), entries)
              .ok(),
          "index_batch");
}
BENCHMARK(BM_IndexBatch)->UseRealTime();

// Bare sqlite3 on a file with the same pragmas, table and statement text: one statement,
// prepared once and reused, bound without copies.
class Raw {
 public:
  Raw(const std::filesystem::path& file, const char* schema, const char* insert) {
    check(sqlite3_open(file.c_str(), &handle_) == SQLITE_OK, "open");
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    exec(schema);
    check(sqlite3_prepare_v2(handle_, insert, -1, &insert_, nullptr) == SQLITE_OK, insert);
  }
  ~Raw() {
    sqlite3_finalize(insert_);
    sqlite3_close(handle_);
  }
  void exec(const char* sql) {
    check(sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
  }
  // Runs the insert with ?1 and ?2 texts and ?3 a number.
  void insert(const std::string& first, const std::string& second, std::int64_t number) {
    sqlite3_bind_text(insert_, 1, first.data(), static_cast<int>(first.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 2, second.data(), static_cast<int>(second.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert_, 3, number);
    check(sqlite3_step(insert_) == SQLITE_DONE, "insert");
    sqlite3_reset(insert_);
  }

 private:
  sqlite3* handle_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

void BM_RawInsert(benchmark::State& state) {
  Scratch folder;
  Raw raw(folder.path() / "raw.sqlite3",
          "CREATE TABLE recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL);"
          "CREATE TABLE edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE, revision "
          "INTEGER NOT NULL,"
          " changes TEXT NOT NULL, at INTEGER, PRIMARY KEY(id,revision));"
          "INSERT INTO recovery VALUES('0b6f0b9e-2d55-4c3a-9d0e-6a8f1c2b3d4e','{}')",
          "INSERT OR IGNORE INTO edits(id,changes,revision,at) VALUES(?1,?2,?3,unixepoch())");
  const std::string id = "0b6f0b9e-2d55-4c3a-9d0e-6a8f1c2b3d4e";
  const std::string keystroke = R"([{"from":1200,"to":1200,"insert":"e"}])";
  std::int64_t revision = 0;
  for (auto _ : state) raw.insert(id, keystroke, ++revision);
}
BENCHMARK(BM_RawInsert)->UseRealTime();

void BM_RawBatch(benchmark::State& state) {
  Scratch folder;
  Raw raw(folder.path() / "raw.sqlite3",
          "CREATE TABLE files(workspace TEXT NOT NULL, path TEXT NOT NULL, bytes INTEGER NOT NULL,"
          " PRIMARY KEY(workspace,path))",
          "INSERT INTO files VALUES(?1,?2,?3) ON CONFLICT(workspace,path) DO UPDATE SET "
          "bytes=excluded.bytes");
  std::vector<std::string> paths;
  for (int i = 0; i < kBatch; ++i)
    paths.push_back(fmt::format("/home/writer/notes/chapter-{:03}.md", i));
  int round = 0;
  for (auto _ : state) {
    const std::string workspace = fmt::format("/home/writer/notes/{}", ++round);
    raw.exec("BEGIN DEFERRED");
    for (const auto& path : paths) raw.insert(workspace, path, 4096);
    raw.exec("COMMIT");
  }
}
BENCHMARK(BM_RawBatch)->UseRealTime();

// The least the journal rows of several windows at once must gain on one window's.
constexpr double kWritersGoal = 2.0;
constexpr int kKeystrokes = 40;  // per writer and round

// Windows typing at once, each into a document of its own: every writer logs kKeystrokes
// one-character batches, each waiting for its row to be durable as an edit does.
class Writers {
 public:
  Writers(Database& database, std::size_t most) : database_(database) {
    for (std::size_t i = 0; i < most; ++i) {
      kimbet::document::Recovery recovery;
      recovery.id = fmt::format("0b6f0b9e-2d55-4c3a-9d0e-{:012}", i);
      recovery.name = "draft.md";
      recovery.eol = "LF";
      check(kimbet::document::store::begin_with(database, recovery, 1, keystroke_).value(),
            "begin_with");
      ids_.push_back(recovery.id);
      revisions_.push_back(1);
    }
  }

  // Edits per second of the first `writers` writers typing together.
  double edits_per_second(std::size_t writers) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < writers; ++w) {
      threads.emplace_back([this, w] {
        for (int k = 0; k < kKeystrokes; ++k)
          check(kimbet::document::store::append(database_, ids_[w], ++revisions_[w], keystroke_)
                    .value(),
                "append");
      });
    }
    for (auto& thread : threads) thread.join();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return static_cast<double>(writers * kKeystrokes) / taken.count();
  }

 private:
  Database& database_;
  const std::vector<kimbet::edits::Change> keystroke_{{1200, 1200, "e"}};
  std::vector<std::string> ids_;
  std::vector<std::uint64_t> revisions_;
};

// One round per iteration: one writer, then `writers` at once (the order swapping every
// round). Counters: the median edits per second of each, and the median, least and
// greatest ratio of the rounds.
void BM_Writers(benchmark::State& state) {
  const auto writers = static_cast<std::size_t>(state.range(0));
  Scratch folder;
  auto database = open(folder.path());
  Writers typing(database, writers);
  const auto [one, several] = kimbet::bench::alternate(
      state, [&] { return typing.edits_per_second(1); },
      [&] { return typing.edits_per_second(writers); });
  std::vector<double> ratios;
  for (std::size_t round = 0; round < one.size(); ++round)
    ratios.push_back(several[round] / one[round]);
  state.counters["one_per_s"] = kimbet::bench::median(one);
  state.counters["several_per_s"] = kimbet::bench::median(several);
  kimbet::bench::spread(state, "ratio", ratios);
}
BENCHMARK(BM_Writers)
    ->ArgName("writers")
    ->Arg(4)
    ->Arg(8)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void print_writers(const kimbet::bench::RatioReporter& reporter) {
  std::cout << fmt::format("\n{:<28} {:>12} {:>14} {:>7} {:>15} {:>6}\n", "journal rows, edits/s",
                           "one writer", "several", "ratio", "[min-max]", "goal");
  for (const auto& [name, figures] : reporter.runs()) {
    if (!name.starts_with("BM_Writers")) continue;
    const auto& c = figures.counters;
    const double ratio = c.at("ratio");
    std::cout << fmt::format(
        "{:<28} {:>12.0f} {:>14.0f} {:>7.2f} [{:>5.2f}-{:>5.2f}] >={:.1f} {}\n", name,
        c.at("one_per_s"), c.at("several_per_s"), ratio, c.at("ratio_min"), c.at("ratio_max"),
        kWritersGoal, ratio >= kWritersGoal ? "met" : "miss");
  }
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("BM_RecoveryAppend", "BM_RawInsert");
    reporter.print_ratio("BM_IndexBatch", "BM_RawBatch");
    print_writers(reporter);
  });
}
