// The workspace index on generated trees of 10,000 and 100,000 files with nested ignore
// files, beside git listing the same tree's untracked files and a bare walk (no rules, no
// database) as the floor, in the same run; then "files" over 20,000 indexed paths and one
// "events" poll that brings 256 changed paths into the index.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_support.h"
#include "commands/execute.h"
#include "database/database.h"
#include "engine/engine.h"
#include "schema/schema.h"
#include "search/index.h"
#include "search/store.h"

namespace {

namespace fs = std::filesystem;
using kimbet::bench::check;
using kimbet::bench::Scratch;

// Tree makes whole folders only, so a count that is not a multiple of this is rounded up: 250
// files would become three folders with 300 notes.
constexpr std::size_t kPerFolder = 100;

// A repository of `files` files, 100 to a folder, ten folders to a level: every folder has
// a ".gitignore" leaving out its ".log" files, every tenth a "build" folder its parent's
// rules leave out, and the root ignores one name anywhere. A tenth of the files are logs.
class Tree {
 public:
  explicit Tree(std::size_t files) {
    // The tree has to be a repository for BM_Git to list it. Nothing is ever added to git, so the
    // generated files stay untracked, which is what "--others" asks for.
    check(kimbet::bench::run_quietly({"git", "init", "-q", root().c_str()}) == 0, "git init");
    write(root() / ".gitignore", "build/\nscratch.md\n");
    for (std::size_t folder = 0; folder * kPerFolder < files; ++folder) {
      fs::path at = root();
      // Spreads the folders by their decimal digits, the last digit first: folder 123 lands in
      // d3/d2/d1/f123, while folder 0 skips the loop and lands in f0 directly under the root.
      for (std::size_t rest = folder; rest > 0; rest /= 10) at /= fmt::format("d{}", rest % 10);
      at /= fmt::format("f{}", folder);
      fs::create_directories(at);
      // The second rule makes an exception for a name the tree never creates, so it changes no
      // result but still has to be considered for the logs.
      write(at / ".gitignore", "*.log\n!keep.log\n");
      if (folder % 10 == 0) write(at / "build" / "out.md", "");
      // Numbers 0, 10, 20 and so on up to 90 become logs, which leaves 90 notes of each hundred
      // that the rules let through.
      for (std::size_t i = 0; i < kPerFolder; ++i)
        write(at / fmt::format("note-{}.{}", i, i % 10 == 0 ? "log" : "md"), "# note\n");
    }
  }
  fs::path root() const { return scratch_.path() / "tree"; }

 private:
  static void write(const fs::path& path, std::string_view text) {
    // Creates the "build" folder too, which the constructor does not make itself.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  Scratch scratch_;
};

// Each size is generated once and kept until the program ends, so the index, git and bare walk
// benchmarks measure the same tree. The first of them to ask builds it before its timed loop. The
// returned reference stays valid when another size is added, because the map holds pointers.
const Tree& tree(std::size_t files) {
  static std::map<std::size_t, std::unique_ptr<Tree>> made;
  auto& slot = made[files];
  if (!slot) slot = std::make_unique<Tree>(files);
  return *slot;
}

void BM_Index(benchmark::State& state) {
  const Tree& generated = tree(static_cast<std::size_t>(state.range(0)));
  Scratch data;
  // The database is opened once for all iterations: the first one indexes into an empty database,
  // the later ones into one that already holds this tree.
  auto database = kimbet::database::Database::open(data.path(), kimbet::schema::all());
  check(database.ok(), "opening the database");
  const std::atomic<bool> running{false};
  std::uint64_t files = 0;
  for (auto _ : state) {
    auto count = kimbet::search::index(generated.root(), *database, running);
    check(count.ok(), "indexing");
    files = *count;
  }
  state.counters["files"] = static_cast<double>(files);
  // Worked out from the file count, not observed: 1,000 files give 1000 / 256 = 3 by integer
  // division, plus 2, so 5.
  state.counters["transactions"] = static_cast<double>(files / 256 + 2);  // the delete, the rest
  // `files` is the count of one iteration; this flag multiplies it by the number of iterations
  // before dividing by the time.
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Index)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Git(benchmark::State& state) {
  const Tree& generated = tree(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Each iteration starts a new git process, so its start-up is part of the time.
    // "--exclude-standard" makes git apply the ignore files; without it the logs and "build"
    // folders would be listed as well.
    check(kimbet::bench::run_quietly({"git", "-C", generated.root().c_str(), "ls-files", "--others",
                                      "--exclude-standard"}) == 0,
          "git ls-files");
  }
}
// Wall-clock time is needed here because the work happens in a child process, whose CPU time is
// not counted as this thread's.
BENCHMARK(BM_Git)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every entry listed and looked at, nothing decided.
void BM_BareWalk(benchmark::State& state) {
  const Tree& generated = tree(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t entries = 0;
    // Goes into ".git" and the "build" folders as well, since no rule holds it back.
    for (const auto& entry : fs::recursive_directory_iterator(generated.root())) {
      entries += entry.is_regular_file();
    }
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_BareWalk)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sets the workspace under "main", the same name the benchmarks pass to execute, so their requests
// apply to this folder.
std::shared_ptr<kimbet::Engine> engine_on(const fs::path& data, const fs::path& workspace) {
  auto engine = kimbet::Engine::with_open_requests(
      data, std::make_shared<kimbet::OpenRequests::element_type>(), {});
  check(engine.ok(), "starting the engine");
  (*engine)->workspaces.set_folder("main", workspace);
  return *engine;
}

void BM_Files(benchmark::State& state) {
  Scratch data;
  // Nothing here creates this folder: the rows below are put straight into the index, so the
  // benchmark needs no files on disk.
  const fs::path workspace = "/home/writer/notes";
  auto engine = engine_on(data.path(), workspace);
  std::vector<kimbet::search::store::IndexEntry> rows;
  for (int i = 0; i < 20'000; ++i)
    rows.push_back({fmt::format("/home/writer/notes/part-{}/chapter-{}.md", i % 40, i), 4096});
  check(kimbet::search::store::index_batch(engine->database, workspace.string(), rows).ok(),
        "filling the index");
  for (auto _ : state) {
    auto reply = kimbet::commands::execute(
        engine, "main", kimbet::commands::Request{kimbet::commands::Request::Files{}});
    // Checks that the reply holds every row, so a shortened list cannot pass as a fast one.
    check(reply.ok() && reply->size() == 20'000, "files");
  }
}
BENCHMARK(BM_Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Events(benchmark::State& state) {
  Scratch data;
  const fs::path workspace = data.path() / "ws";
  fs::create_directories(workspace);
  // The engine's data lies beside the workspace and not in it, so its own files do not mix with
  // the notes.
  auto engine = engine_on(data.path() / "data", workspace);
  for (int i = 0; i < 256; ++i) std::ofstream(workspace / fmt::format("n{}.md", i)) << "x";
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The inner block releases the lock before the poll, which runs on this same thread. Queuing
      // the paths is left out of the timing.
      auto& events = *engine->workspaces.events();
      std::lock_guard hold(events.lock);
      for (int i = 0; i < 256; ++i)
        events.queue.push({(workspace / fmt::format("n{}.md", i)).string()}, std::nullopt);
    }
    // Makes the poll ask for just the batch queued above: if the last number is 512, it asks for
    // what came after 256. The size check below relies on each push raising the number by one.
    const std::uint64_t after = engine->workspaces.events()->queue.last - 256;
    state.ResumeTiming();
    auto reply = kimbet::commands::execute(
        engine, "main", kimbet::commands::Request{kimbet::commands::Request::Events{after}});
    check(reply.ok() && reply->size() == 256, "events");
  }
}
BENCHMARK(BM_Events)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    // These strings must follow the Arg values of the registrations, since the argument is part of
    // a benchmark's name. BM_Files and BM_Events have no counterpart and report only their own
    // times.
    for (const char* files : {"10000", "100000"}) {
      reporter.print_ratio(fmt::format("BM_Index/{}", files), fmt::format("BM_Git/{}", files));
      reporter.print_ratio(fmt::format("BM_Index/{}", files), fmt::format("BM_BareWalk/{}", files));
    }
  });
}
