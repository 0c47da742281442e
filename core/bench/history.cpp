// Version history: recording a save (character difference, zstd, commit) of a 100 KB and a
// 2 MB document with a small edit; how long another window's journal write waits while a
// 2 MB save is being recorded; and the block comparison of two 2 MB Markdown texts with
// 1% and 50% of their blocks changed, beside GNU diff on the same two files in the same run.
// Prints the ratio of each comparison to GNU diff at the end.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "bench_support.h"
#include "database/database.h"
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
    p.old_text = markdown(2 << 20, 11);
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

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    for (const int percent : {1, 50}) {
      reporter.print_ratio(
          fmt::format("compare/{}", percent), fmt::format("gnu_diff/{}", percent),
          fmt::format("compare of 2 MB with {}% of blocks changed: {{:.2f}}x the time of GNU diff",
                      percent));
    }
  });
}
