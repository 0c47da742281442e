// Screenshots: finishing a capture with a 20 MiB PNG into the document ("screenshotFinish":
// the length check, the base64 decode, the signature check and the delivery) beside a plain
// base64 decode of the same text, the floor under any finish.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "commands/execute.h"
#include "engine/engine.h"
#include "screenshot_requests/requests.h"
#include "support/base64.h"

namespace {

using kimbet::bench::check;

// The base64 text of 20 MiB of PNG-signed bytes, varied so that nothing repeats.
const std::string& picture_text() {
  static const std::string text = [] {
    std::string bytes("\x89PNG\r\n\x1A\n", 8);
    constexpr std::size_t kSize = 20u << 20;
    bytes.reserve(kSize);
    for (std::size_t i = 0; bytes.size() < kSize; ++i)
      bytes.push_back(static_cast<char>(i * 131 + i / 977));
    return kimbet::support::base64_encode(bytes);
  }();
  return text;
}

void finish_insert(benchmark::State& state) {
  static const kimbet::bench::Scratch scratch;
  const auto made = kimbet::Engine::with_open_requests(
      scratch.path() / "data", std::make_shared<kimbet::OpenRequests::element_type>(), {});
  check(made.ok(), "engine");
  const std::shared_ptr<kimbet::Engine>& engine = *made;
  using Finish = kimbet::commands::Request::ScreenshotFinish;
  for (auto _ : state) {
    state.PauseTiming();
    (void)kimbet::screenshot::take(*engine, "main");
    check(kimbet::screenshot::start(*engine, "main").ok(), "start");
    kimbet::commands::Request request{
        Finish{kimbet::screenshot::Output::Insert, picture_text(), "shot.png"}};
    state.ResumeTiming();
    const auto reply = kimbet::commands::execute(engine, "shot-0", std::move(request));
    check(reply.ok(), "finish");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture_text().size()));
}

void base64_decode(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = kimbet::support::base64_decode(picture_text());
    check(bytes.has_value(), "decode");
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture_text().size()));
}

BENCHMARK(finish_insert)->Unit(benchmark::kMillisecond);
BENCHMARK(base64_decode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("finish_insert", "base64_decode",
                         "finishing a 20 MiB PNG into the document / its base64 decode: {:.2f} "
                         "(goal: at most 1.3)");
  });
}
