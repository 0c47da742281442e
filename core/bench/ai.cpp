// The AI stream: the event-stream reader with the OpenAI-form wire over 10 MB of answer
// events in 1-byte, 100-byte and 16 KiB pieces, beside a plain pass over the same pieces;
// and how soon a cancel ends a job waiting on a stalled service.
//
// Prints the reader's time over the plain pass for each piece size, and the cancel latency.

#include <chrono>
#include <thread>

#include "ai/stream.h"
#include "bench_support.h"
#include "http/loopback.h"

namespace {

using namespace kimbet;
using namespace std::chrono_literals;

constexpr std::size_t kStreamBytes = 10'000'000;
// A job's body stops at 8 MiB; the reader is fed in stretches below that, each from a
// fresh reader, so that the whole 10 MB is read.
constexpr std::size_t kStretch = 4'000'000;

// 10 MB of answer events of about 100 bytes each, cut into stretches at event ends.
const std::vector<std::string>& stretches() {
  static const std::vector<std::string> made = [] {
    std::vector<std::string> out(1);
    const std::string event =
        "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"A few words of the answer "
        "\"}}]}\n\n";
    for (std::size_t total = 0; total < kStreamBytes; total += event.size()) {
      if (out.back().size() + event.size() > kStretch) out.emplace_back();
      out.back() += event;
    }
    return out;
  }();
  return made;
}

void reader(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  const ai::providers::Wire& wire = ai::providers::wire(ai::providers::WireKind::OpenAi);
  std::size_t answer = 0;
  const ai::EventStream::Append append = [&answer](std::string_view text) -> Status {
    answer += text.size();
    return {};
  };
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& stretch : stretches()) {
      ai::EventStream stream(wire);
      for (std::size_t at = 0; at < stretch.size(); at += piece)
        bench::check(stream.feed(std::string_view(stretch).substr(at, piece), append).ok(), "feed");
      bytes += stretch.size();
    }
  }
  benchmark::DoNotOptimize(answer);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The floor: every byte of the same pieces looked at once.
void plain(benchmark::State& state) {
  const auto piece = static_cast<std::size_t>(state.range(0));
  std::size_t bytes = 0;
  unsigned sum = 0;
  for (auto _ : state) {
    for (const std::string& stretch : stretches()) {
      for (std::size_t at = 0; at < stretch.size(); at += piece) {
        const std::string_view part = std::string_view(stretch).substr(at, piece);
        for (const char c : part) sum += static_cast<unsigned char>(c);
        benchmark::DoNotOptimize(sum);
      }
      bytes += stretch.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// From the raised signal to the job's end, the service stalled after the response head.
void cancel_latency(benchmark::State& state) {
  testing::Loopback service;
  testing::Loopback::Reply waiting(": waiting\n\n");
  waiting.chunked = true;
  waiting.ending = testing::Loopback::Ending::Stall;
  service.serve("/v1/chat/completions", waiting);
  ai::Work work{{}, {}, "Fix this", ai::Endpoints::built_in()};
  work.config.provider = "custom";
  work.config.custom_base_url = service.url("/v1");
  work.config.model = "m";
  for (auto _ : state) {
    ai::Job job("main");
    const std::size_t before = service.requests().size();
    std::chrono::steady_clock::time_point ended;
    std::thread worker([&] {
      bench::check(ai::stream_job(work, job).ok(), "stream_job");
      ended = std::chrono::steady_clock::now();
    });
    bench::check(service.wait_requests(before + 1, 10s), "the request reached the service");
    std::this_thread::sleep_for(20ms);
    const auto raised = std::chrono::steady_clock::now();
    job.cancel();
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(ended - raised).count());
  }
}

BENCHMARK(reader)->Arg(1)->Arg(100)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(plain)->Arg(1)->Arg(100)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(cancel_latency)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    for (const int piece : {1, 100, 16384})
      reporter.print_ratio(
          fmt::format("reader/{}", piece), fmt::format("plain/{}", piece),
          fmt::format("event-stream reader in {}-byte pieces: {{:.2f}}x a plain pass", piece));
    if (const auto* cancel = reporter.find("cancel_latency/iterations:20/manual_time"))
      std::cout << fmt::format("cancel of a stalled job: {:.2f} ms\n", cancel->seconds * 1000);
  });
}
