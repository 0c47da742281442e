// The outline reply, the largest reply there is: 400,000 headings of a 6 MB text, written
// through its declared reply codec to the text the page receives, beside a floor that
// appends the same reply's bytes in heading-sized pieces to a string (no numbers to format,
// no text to escape). Prints the ratio at the end.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "commands/replies.h"
#include "commands/request_task.h"
#include "markdown/outline.h"

namespace {

using namespace kimbet;

// 400,000 short headings, every fifth with text to escape.
const commands::replies::Outline& reply() {
  static const commands::replies::Outline made = [] {
    std::string text;
    for (int i = 0; i < 400'000; ++i) {
      text += i % 5 == 0 ? "## \"Part\" \\ " : "# Part ";
      text += std::to_string(i);
      text += "\n";
    }
    auto outline = markdown::outline(text);
    bench::check(outline.ok() && outline->headings.size() == 400'000, "the outline of the text");
    return commands::replies::Outline{std::move(outline).value(), 7};
  }();
  return made;
}

void outline_reply(benchmark::State& state) {
  const commands::replies::Outline& outline = reply();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = commands::reply_text(commands::replies::OutlineReply::value(outline));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The same bytes in pieces the size of a heading's object, appended to a string reserved as
// the reply reserves its own.
void append_floor(benchmark::State& state) {
  const std::string whole = commands::reply_text(commands::replies::OutlineReply::value(reply()));
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; at < whole.size(); at += 64)
    pieces.push_back(std::string_view(whole).substr(at, 64));
  for (auto _ : state) {
    std::string text;
    text.reserve(whole.size());
    for (const std::string_view piece : pieces) text += piece;
    benchmark::DoNotOptimize(text.data());
  }
}

BENCHMARK(outline_reply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(append_floor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv, [](const bench::RatioReporter& reporter) {
    reporter.print_ratio("outline_reply", "append_floor",
                         "outline reply of 400,000 headings / appending its bytes: {:.2f}");
  });
}
