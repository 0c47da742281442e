// The workspace search over a generated tree, and document plans over 32 MiB. The tree
// comes from search_vs_ripgrep.sh (KIMBET_SEARCH_TREE); without it only the document plan
// runs. Each query stays under the hit cap, so the whole tree is walked every time.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "platform/channel.h"
#include "search/document/plan.h"
#include "search/workspace_search.h"

namespace kimbet {
namespace {

class CountingChannel final : public platform::Channel {
 public:
  bool send(std::string message) override {
    last = std::move(message);
    return true;
  }
  std::string last;
};

struct Named {
  const char* name;
  search::Query query;
};

const Named kQueries[] = {
    {"rare_literal", {.pattern = "zqxjkv", .case_sensitive = true, .lang = {}}},
    {"caseless_literal", {.pattern = "Quarterly", .lang = {}}},
    {"regex_classes",
     {.pattern = R"(\d{4}-\d{2}-\d{2}\s\w+)", .regex = true, .case_sensitive = true, .lang = {}}},
    {"whole_word", {.pattern = "lumen", .case_sensitive = true, .whole_word = true, .lang = {}}},
    {"never_matches", {.pattern = "q{3}z{3}", .regex = true, .case_sensitive = true, .lang = {}}},
};

void workspace(benchmark::State& state, const std::string& tree, const search::Query& query) {
  CountingChannel channel;
  for (auto _ : state) {
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    if (!search::search_workspace(tree, query, false, cancel, channel).ok())
      state.SkipWithError("the search failed");
  }
  state.SetLabel(channel.last);
}

void file_search(benchmark::State& state, const search::Query& query) {
  std::string text;
  text.reserve(33'554'432);
  for (std::size_t line = 0; text.size() < 33'554'432; ++line)
    text += "Line " + std::to_string(line) + " of the long document, with a pin now and then " +
            (line % 1000 == 0 ? "needle" : "hay") + ".\n";
  const support::Rope rope(text);
  std::size_t matches = 0;
  for (auto _ : state) {
    auto plan = search::document::plan(rope, 1, query, 0, rope.utf16(), std::nullopt);
    matches = plan.ok() ? plan->matches.size() : 0;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(std::to_string(matches) + " matches");
}

}  // namespace
}  // namespace kimbet

int main(int argc, char** argv) {
  if (const char* tree = std::getenv("KIMBET_SEARCH_TREE")) {
    for (const auto& named : kimbet::kQueries)
      benchmark::RegisterBenchmark((std::string("workspace/") + named.name).c_str(),
                                   kimbet::workspace, std::string(tree), named.query)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  // Each is read a window at a time: a window vouches for the searches before its line feeds
  // but as many as a match takes in, except for an expression that may take in any number
  // (white space repeated here), whose windows are matched as pieces of a text that goes on.
  const kimbet::search::Query literal{.pattern = "needle", .case_sensitive = true, .lang = {}};
  const kimbet::search::Query regex{
      .pattern = "ne+dle", .regex = true, .case_sensitive = true, .lang = {}};
  const kimbet::search::Query pieces{
      .pattern = R"(nee\s*dle)", .regex = true, .case_sensitive = true, .lang = {}};
  for (const auto& [name, query] :
       {std::pair{"file_search/32MiB", literal}, std::pair{"file_search_regex/32MiB", regex},
        std::pair{"file_search_regex_pieces/32MiB", pieces}})
    benchmark::RegisterBenchmark(name, kimbet::file_search, query)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
