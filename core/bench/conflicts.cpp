// The outside-change poll and the conflict review's difference. "statuses" for 1,000 open
// documents whose files nobody touched (a status read each), and for 999 of them beside one
// whose file is gone from a folder of 1,000 files of its size (each poll digests them all,
// looking for the file under a new name). The difference of two 20 MiB texts with 1, 1,000
// and 100,000 changed lines beside `diff -u` on the same texts as files, with the ratio
// printed and whether the half-second budget cut the matching short.

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "conflicts/difference.h"
#include "engine/engine.h"

namespace {

using kimbet::bench::check;
using kimbet::commands::Request;

constexpr int kDocuments = 1'000;
constexpr std::size_t kTextBytes = 20 * 1024 * 1024;

// An engine with kDocuments files open, all of one size, in a folder of their own.
struct Poll {
  Poll() {
    auto made = kimbet::Engine::with_open_requests(
        scratch.path() / "data", std::make_shared<kimbet::OpenRequests::element_type>(), {});
    check(made.ok(), "engine");
    engine = std::move(made).value();
    const auto folder = scratch.path() / "files";
    std::filesystem::create_directory(folder);
    for (int i = 0; i < kDocuments; ++i) {
      const auto path = folder / fmt::format("{:04}.md", i);
      std::ofstream(path) << fmt::format("# Note {:04}\n\nThe same size in every file.\n", i);
      auto info = kimbet::commands::execute(engine, "main", Request{Request::Open{path}});
      check(info.ok(), "open");
      ids.push_back((*info)["id"].get<std::string>());
    }
  }
  void statuses(benchmark::State& state, const std::vector<std::string>& asked) {
    for (auto _ : state) {
      auto reply = kimbet::commands::execute(engine, "main", Request{Request::Statuses{asked}});
      check(reply.ok() && reply->size() == asked.size(), "statuses");
      benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(asked.size()));
  }

  kimbet::bench::Scratch scratch;
  std::shared_ptr<kimbet::Engine> engine;
  std::vector<std::string> ids;
};

void statuses_untouched(benchmark::State& state) {
  Poll poll;
  poll.statuses(state, poll.ids);
}

void statuses_one_missing(benchmark::State& state) {
  Poll poll;
  std::filesystem::remove(poll.scratch.path() / "files" / "0000.md");
  poll.statuses(state, poll.ids);
}

// Lines of 40 to 80 bytes, each its own, to `kTextBytes`.
std::string text_of(std::size_t seed) {
  std::string text;
  for (std::size_t line = seed; text.size() < kTextBytes; ++line)
    text += fmt::format("Line {} of the text, {}\n", line, std::string(line % 41, 'x'));
  return text;
}

// The text with `changes` lines replaced, spread evenly.
std::string changed(const std::string& text, std::int64_t changes) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1))
    starts.push_back(at + 1);
  const std::size_t step = starts.size() / static_cast<std::size_t>(changes);
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < starts.size(); i += step) {
    out.append(text, copied, starts[i] - copied);
    out += "A changed line\n";
    copied = i + 1 < starts.size() ? starts[i + 1] : text.size();
  }
  out.append(text, copied, std::string::npos);
  return out;
}

struct Texts {
  std::string old_text = text_of(0);
  std::map<std::int64_t, std::string> new_texts;
  kimbet::bench::Scratch scratch;

  const std::string& edited(std::int64_t changes) {
    auto& text = new_texts[changes];
    if (text.empty()) {
      text = changed(old_text, changes);
      std::ofstream(scratch.path() / "old") << old_text;
      std::ofstream(scratch.path() / fmt::format("new{}", changes)) << text;
    }
    return text;
  }
};

Texts& texts() {
  static Texts shared;
  return shared;
}

void difference(benchmark::State& state) {
  const std::string& edited = texts().edited(state.range(0));
  bool cut_short = false;
  for (auto _ : state) {
    const auto found = kimbet::conflicts::difference(texts().old_text, edited);
    cut_short = found.cut_short;
    benchmark::DoNotOptimize(found);
  }
  state.counters["cut_short"] = cut_short ? 1 : 0;
}

void diff_u(benchmark::State& state) {
  texts().edited(state.range(0));
  const std::string old_path = (texts().scratch.path() / "old").string();
  const std::string new_path =
      (texts().scratch.path() / fmt::format("new{}", state.range(0))).string();
  for (auto _ : state)
    check(kimbet::bench::run_quietly({"diff", "-u", old_path.c_str(), new_path.c_str()}) == 1,
          "diff -u");
}

BENCHMARK(statuses_untouched)->Unit(benchmark::kMillisecond);
BENCHMARK(statuses_one_missing)->Unit(benchmark::kMillisecond);
BENCHMARK(difference)->Arg(1)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(diff_u)->Arg(1)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("statuses_one_missing", "statuses_untouched",
                         "statuses with one missing / untouched: {:.2f}");
    for (const char* changes : {"1", "1000", "100000"}) {
      const auto* ours = reporter.find(fmt::format("difference/{}", changes));
      reporter.print_ratio(
          fmt::format("difference/{}", changes), fmt::format("diff_u/{}", changes),
          fmt::format(
              "difference / diff -u at {} changed lines: {{:.2f}}{}", changes,
              ours && ours->counters.count("cut_short") && ours->counters.at("cut_short") > 0
                  ? " (the half-second budget cut the matching short)"
                  : ""));
    }
  });
}
