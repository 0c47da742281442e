// The request road through commands::execute, reply text included: "settings", a chunk of
// 262,144 UTF-16 units and edit batches of 1 and 1,000 changes, at 1, 4 and 16 threads at
// once, all on one document or each thread on its own. Besides the time per request, each
// run reports the p50 and p99 latency of one request (averaged over the threads) and, for
// edits on one shared document, how many batches went stale and were sent again.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "commands/request_task.h"
#include "engine/engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using kimbet::Engine;
using kimbet::bench::check;
using kimbet::commands::Request;

constexpr std::size_t kTextBytes = 1 << 20;
constexpr int kMostThreads = 16;

// One engine on a temporary data folder for the whole run, with one document for every
// thread (the first one also serves as the shared document).
struct Road {
  Road() {
    auto made = Engine::with_open_requests(
        scratch.path() / "data", std::make_shared<kimbet::OpenRequests::element_type>(), {});
    check(made.ok(), "engine");
    engine = std::move(made).value();
    // Short words, so that an edit's local recount stays local.
    std::string text;
    while (text.size() < kTextBytes) text += "word ";
    for (int i = 0; i < kMostThreads; ++i) {
      auto info = execute(Request{Request::OpenUntitled{text}});
      check(info.ok(), "openUntitled");
      ids.push_back((*info)["id"].get<std::string>());
    }
  }
  kimbet::Result<nlohmann::json> execute(Request request) const {
    return kimbet::commands::execute(engine, "main", std::move(request));
  }
  std::uint64_t revision(const std::string& id) const {
    return engine->document(id).value()->with([&](auto& locked) { return locked.revision; });
  }

  kimbet::bench::Scratch scratch;  // outlives the engine, which is declared after it
  std::shared_ptr<Engine> engine;
  std::vector<std::string> ids;
};

Road& road() {
  static Road shared;
  return shared;
}

// The document a thread works on: its own, or the shared one.
const std::string& document_of(const benchmark::State& state, bool shared) {
  return road().ids[shared ? 0 : static_cast<std::size_t>(state.thread_index())];
}

double percentile(std::vector<double>& samples, double p) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

// Runs `one()` (which answers the reply or error) once per iteration, timing each call
// with the writing of its reply text.
template <class One>
void measure(benchmark::State& state, One one) {
  std::vector<double> micros;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto result = one();
    const std::string text =
        kimbet::commands::reply_text(result.ok() ? *result : result.error().to_value());
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["p50_us"] =
      benchmark::Counter(percentile(micros, 0.5), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] =
      benchmark::Counter(percentile(micros, 0.99), benchmark::Counter::kAvgThreads);
}

void BM_Settings(benchmark::State& state) {
  road();
  measure(state, [] { return road().execute(Request{Request::Settings{}}); });
}

// Arg: 1 = every thread reads the one shared document, 0 = each its own.
void BM_Chunk(benchmark::State& state) {
  const std::string& id = document_of(state, state.range(0) == 1);
  measure(state, [&] { return road().execute(Request{Request::Chunk{id, 0, 262'144}}); });
}

// Args: changes per batch; 1 = one shared document, 0 = each thread its own. A batch made
// stale by another thread's edit of the shared document is sent again on the new revision,
// as the editor does.
void BM_Edit(benchmark::State& state) {
  const auto changes_per_batch = static_cast<std::uint64_t>(state.range(0));
  const bool shared = state.range(1) == 1;
  const std::string& id = document_of(state, shared);
  std::vector<kimbet::edits::Change> changes;
  // Each change replaces the first letter of a word.
  for (std::uint64_t i = 0; i < changes_per_batch; ++i) changes.push_back({5 * i, 5 * i + 1, "v"});
  std::uint64_t revision = road().revision(id);
  std::int64_t resent = 0;
  measure(state, [&] {
    while (true) {
      auto result = road().execute(Request{Request::Edit{id, revision, changes, std::nullopt}});
      if (result.ok()) {
        revision = (*result)["revision"].get<std::uint64_t>();
        return result;
      }
      check(result.error().is(kimbet::error::Kind::Revision), "edit");
      revision = road().revision(id);
      ++resent;
    }
  });
  state.counters["resent"] =
      benchmark::Counter(static_cast<double>(resent), benchmark::Counter::kAvgThreads);
}

// 1, 4 and 16 threads, timed by the wall clock (the threads run side by side).
void threads(benchmark::internal::Benchmark* bench) {
  bench->Threads(1)->Threads(4)->Threads(kMostThreads)->UseRealTime();
}

BENCHMARK(BM_Settings)->Apply(threads);
BENCHMARK(BM_Chunk)->ArgName("shared")->DenseRange(0, 1)->Apply(threads);
BENCHMARK(BM_Edit)
    ->ArgNames({"changes", "shared"})
    ->ArgsProduct({{1, 1000}, {0, 1}})
    ->Apply(threads);

}  // namespace

BENCHMARK_MAIN();
