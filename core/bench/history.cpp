// Version history: recording a save (character difference, zstd, commit) of a 100 KB and a
// 2 MB document with a small edit; how long another window's journal write waits while a
// 2 MB save is being recorded; and the block comparison of two 2 MB Markdown texts with
// 1% and 50% of their blocks changed, beside GNU diff on the same two files in the same run.
// Through commands::execute, reply text included: "historyList" of a file with 10,000
// versions, beside a bare SQLite select of the same rows, and "historyCompare" of the same
// 2 MB pairs, its first call and a call answered from the comparison cache.
// Prints the ratio of each comparison to GNU diff and of the list to the select at the end.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <sqlite3.h>

#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "commands/request_task.h"
#include "database/database.h"
#include "engine/documents.h"
#include "engine/engine.h"
#include "history/diff.h"
#include "history/record.h"
#include "history/store.h"
#include "schema/schema.h"

namespace {

namespace fs = std::filesystem;
using namespace kimbet;

// Markdown of about `bytes` bytes: headings, paragraphs, list items and code fences, each
// block a numbered line of its own so that changed blocks are easy to pick.
std::string markdown(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> letter('a', 'z'), length(2, 9), words(8, 60), shape(0, 9);
  std::string text;
  for (int block = 0; text.size() < bytes; ++block) {
    const int kind = shape(random);
    if (kind == 0) text += "## Section ";
    if (kind == 1) text += "- ";
    if (kind == 2) text += "```\ncode ";
    text += std::to_string(block) + ' ';
    for (int w = words(random); w > 0; --w) {
      for (int l = length(random); l > 0; --l) text.push_back(static_cast<char>(letter(random)));
      text.push_back(w % 12 == 0 && kind > 2 ? '\n' : ' ');
    }
    if (kind == 2) text += "\n```";
    text += "\n\n";
  }
  return text;
}

// The text with one word changed in `percent` of its blocks, spread evenly.
std::string with_changed_blocks(const std::string& text, int percent) {
  std::string out;
  std::size_t block = 0, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string piece = text.substr(start, end - start);
    if (block++ * percent % 100 < static_cast<std::size_t>(percent)) {
      const std::size_t space = piece.find(' ');
      if (space != std::string::npos) piece.insert(space + 1, "changed ");
    }
    out += piece;
    start = end;
  }
  return out;
}

// The folder of the files and databases of this run.
const fs::path& scratch() {
  static const bench::Scratch folder;
  return folder.path();
}

void record_save(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const fs::path data = scratch() / ("data-" + std::to_string(bytes));
  auto database = database::Database::open(data, schema::all());
  if (!database) {
    state.SkipWithError(database.error().display().c_str());
    return;
  }
  const fs::path path = scratch() / "doc.md";
  std::string text = markdown(bytes, 7);
  text.resize(bytes - 4'096);  // room for the edits, below the recording limit
  std::int64_t now = 0;
  auto recorded = history::store::record(*database, path, text, now, "edit", std::nullopt,
                                         history::kPause, history::kSpan);
  for (auto _ : state) {
    // A small edit in the middle; each save a new version against the one before.
    text.insert(text.size() / 2, 1, 'x');
    now += 1'000;
    recorded = history::store::record(*database, path, text, now, "edit", std::nullopt,
                                      history::kPause, history::kSpan);
    if (!recorded) state.SkipWithError(recorded.error().display().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(record_save)->Arg(100 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// One journal row written by another window (the statement an edit's journal runs) while a
// second thread records 2 MB saves one after another: the time is what the edit waits for
// the connection.
void append_while_recording(benchmark::State& state) {
  const fs::path data = scratch() / "data-concurrent";
  auto database = database::Database::open(data, schema::all());
  if (!database) {
    state.SkipWithError(database.error().display().c_str());
    return;
  }
  const auto exec = [&](std::string_view sql) {
    return database->with(
        [&](database::Connection& connection) { return connection.execute(sql); });
  };
  if (!exec("INSERT OR IGNORE INTO recovery(id,metadata) VALUES('busy','{}')")) {
    state.SkipWithError("journal");
    return;
  }
  std::atomic<bool> done{false};
  std::thread saver([&] {
    const fs::path path = scratch() / "saved.md";
    std::string text = markdown(2 << 20, 11);
    text.resize((2 << 20) - 4'096);
    for (std::int64_t now = 0; !done.load(); now += 1'000) {
      text.insert(text.size() / 2, 1, 'x');
      (void)history::store::record(*database, path, text, now, "edit", std::nullopt,
                                   history::kPause, history::kSpan);
    }
  });
  std::int64_t revision = 0;
  for (auto _ : state) {
    const auto written = database->with([&](database::Connection& connection) {
      return connection.run(
          "INSERT OR REPLACE INTO edits(id,revision,changes,at) VALUES('busy',?1,'[]',0)",
          ++revision);
    });
    if (!written) state.SkipWithError(written.error().display().c_str());
  }
  done = true;
  saver.join();
}
BENCHMARK(append_while_recording)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct Pair {
  std::string old_text;
  std::string new_text;
  fs::path old_file;
  fs::path new_file;
};

const Pair& pair(int percent) {
  static std::map<int, Pair> pairs;
  auto [found, fresh] = pairs.try_emplace(percent);
  if (fresh) {
    Pair& p = found->second;
    // Under the recording limit, so that the request benchmarks can keep it as a version.
    p.old_text = markdown((2 << 20) - 8'192, 11);
    p.new_text = with_changed_blocks(p.old_text, percent);
    p.old_file = scratch() / ("old-" + std::to_string(percent) + ".md");
    p.new_file = scratch() / ("new-" + std::to_string(percent) + ".md");
    std::ofstream(p.old_file, std::ios::binary) << p.old_text;
    std::ofstream(p.new_file, std::ios::binary) << p.new_text;
  }
  return found->second;
}

void compare(benchmark::State& state) {
  const Pair& p = pair(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto comparison = history::diff::compare(p.old_text, p.new_text);
    benchmark::DoNotOptimize(comparison);
  }
  const auto comparison = history::diff::compare(p.old_text, p.new_text);
  state.counters["changed"] = static_cast<double>(comparison.summary.changed);
  state.counters["same"] = static_cast<double>(comparison.summary.same);
}
BENCHMARK(compare)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// GNU diff on the same files, its output thrown away.
void gnu_diff(benchmark::State& state) {
  const Pair& p = pair(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int status = bench::run_quietly({"diff", p.old_file.c_str(), p.new_file.c_str()});
    if (status < 0 || status > 1) state.SkipWithError("GNU diff did not run");
  }
}
BENCHMARK(gnu_diff)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// The request side: one Engine for the run, with an open file of 10,000 versions and, for
// each pair, an open file holding the pair's new text whose version holds its old text.
struct Requests {
  static constexpr int kVersions = 10'000;

  Requests() {
    auto made = Engine::with_open_requests(scratch() / "data-requests",
                                           std::make_shared<OpenRequests::element_type>(), {});
    bench::check(made.ok(), "engine");
    engine = std::move(made).value();

    // Recorded straight into the store; the open adds the last one.
    const fs::path listed = made_file("listed.md", "version 0\n");
    for (int i = 1; i < kVersions; ++i) {
      bench::check(history::store::record(engine->database, listed, fmt::format("version {}\n", i),
                                          i, "open", std::nullopt, history::kPause, history::kSpan)
                       .ok(),
                   "record");
    }
    list_id = opened(listed);
  }

  // The document holding the pair's new text, and the version with its old text.
  std::pair<std::string, std::int64_t> compared(int percent) {
    auto [found, fresh] = pairs.try_emplace(percent);
    if (fresh) {
      const Pair& p = pair(percent);
      const fs::path file = made_file(fmt::format("current-{}.md", percent), p.new_text);
      const auto recorded = history::store::record(engine->database, file, p.old_text, 0, "open",
                                                   std::nullopt, history::kPause, history::kSpan);
      bench::check(recorded.ok(), "record");
      found->second = {opened(file), recorded->version};
    }
    return found->second;
  }

  // The reply text of a request, as the page receives it.
  std::string answer(commands::Request request) const {
    const auto reply = commands::execute(engine, "main", std::move(request));
    bench::check(reply.ok(), "request");
    return commands::reply_text(*reply);
  }

  static fs::path made_file(const std::string& name, const std::string& text) {
    const fs::path path = scratch() / name;
    std::ofstream(path, std::ios::binary) << text;
    return fs::canonical(path);
  }
  std::string opened(const fs::path& path) const {
    auto info = engine::open(*engine, path);
    bench::check(info.ok(), "open");
    return info->id;
  }

  std::shared_ptr<Engine> engine;
  std::string list_id;
  std::map<int, std::pair<std::string, std::int64_t>> pairs;
};

Requests& requests() {
  static Requests shared;
  return shared;
}

void list_request(benchmark::State& state) {
  Requests& r = requests();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = r.answer(commands::Request{commands::Request::HistoryList{r.list_id}});
    bytes = text.size();
  }
  state.counters["reply bytes"] = static_cast<double>(bytes);
}
BENCHMARK(list_request)->Unit(benchmark::kMillisecond);

// The same rows through SQLite alone, on a connection of its own: the statement stepped
// and every column read into a row.
void bare_select(benchmark::State& state) {
  Requests& r = requests();
  const std::string path = r.engine->documents.find(r.list_id).value()->with(
      [&](auto& locked) { return locked.path->string(); });
  sqlite3* connection = nullptr;
  bench::check(sqlite3_open_v2((scratch() / "data-requests" / "kimbet.sqlite3").c_str(),
                               &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
               "sqlite3_open_v2");
  sqlite3_stmt* statement = nullptr;
  bench::check(sqlite3_prepare_v2(connection,
                                  "SELECT id,at,first_at,cause,name,chars,added,removed,sealed "
                                  "FROM history_versions WHERE path=?1 ORDER BY id DESC",
                                  -1, &statement, nullptr) == SQLITE_OK,
               "sqlite3_prepare_v2");
  std::size_t rows = 0;
  for (auto _ : state) {
    sqlite3_bind_text(statement, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_STATIC);
    std::vector<history::Version> versions;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      history::Version& v = versions.emplace_back();
      v.id = sqlite3_column_int64(statement, 0);
      v.at = sqlite3_column_int64(statement, 1);
      v.first_at = sqlite3_column_int64(statement, 2);
      v.cause = reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
      if (const unsigned char* name = sqlite3_column_text(statement, 4))
        v.name = reinterpret_cast<const char*>(name);
      v.chars = sqlite3_column_int64(statement, 5);
      v.added = sqlite3_column_int64(statement, 6);
      v.removed = sqlite3_column_int64(statement, 7);
      v.sealed = sqlite3_column_int64(statement, 8) != 0;
    }
    sqlite3_reset(statement);
    rows = versions.size();
    benchmark::DoNotOptimize(versions);
  }
  bench::check(rows == Requests::kVersions, "the select's rows");
  sqlite3_finalize(statement);
  sqlite3_close(connection);
}
BENCHMARK(bare_select)->Unit(benchmark::kMillisecond);

// "historyCompare" with the cache emptied before each call (the first call after an edit),
// and answered from the cache.
void compare_request(benchmark::State& state, bool cached) {
  Requests& r = requests();
  const auto [id, version] = r.compared(static_cast<int>(state.range(0)));
  const commands::Request request{commands::Request::HistoryCompare{id, version}};
  r.answer(request);
  for (auto _ : state) {
    if (!cached) r.engine->comparison.clear();
    benchmark::DoNotOptimize(r.answer(request));
  }
}
BENCHMARK_CAPTURE(compare_request, first, false)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compare_request, cached, true)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    for (const int percent : {1, 50}) {
      reporter.print_ratio(
          fmt::format("compare/{}", percent), fmt::format("gnu_diff/{}", percent),
          fmt::format("compare of 2 MB with {}% of blocks changed: {{:.2f}}x the time of GNU diff",
                      percent));
      for (const char* call : {"first", "cached"}) {
        reporter.print_ratio(
            fmt::format("compare_request/{}/{}", call, percent),
            fmt::format("gnu_diff/{}", percent),
            fmt::format("historyCompare ({} call) of 2 MB with {}% of blocks changed: {{:.2f}}x "
                        "the time of GNU diff",
                        call, percent));
      }
    }
    reporter.print_ratio(
        "list_request", "bare_select",
        "historyList of 10,000 versions: {:.2f}x the time of a bare SQLite select");
  });
}
