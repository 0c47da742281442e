// Usage telemetry's costs beside their floors: one post to a loopback server beside a bare
// libcurl POST of the same body, and one beat with its record written beside a bare
// durable write of the same bytes.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <stop_token>

#include "bench_support.h"
#include "http/loopback.h"
#include "telemetry/service.h"

namespace {

using kimbet::testing::Loopback;
using namespace kimbet::telemetry;

constexpr const char* kBody =
    R"({"id":"0f0e0d0c-0b0a-4908-8706-050403020100","k":"beat","v":"1.2.0","ch":"release","os":"linux","osv":"12","arch":"x86_64","lang":"en","up":42,"act":1,"mode":"write"})";

Loopback& server() {
  static Loopback* loopback = [] {
    kimbet::testing::without_proxies();
    auto* made = new Loopback;
    made->serve("/p", Loopback::Reply("", 204));
    return made;
  }();
  return *loopback;
}

void telemetry_post(benchmark::State& state) {
  Http http;
  const std::string url = server().url("/p");
  for (auto _ : state)
    if (http.post(url, kBody)) state.SkipWithError("post failed");
}

std::size_t ignore_body(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

void bare_curl_post(benchmark::State& state) {
  const std::string url = server().url("/p");
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kBody);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ignore_body);
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("post failed");
    curl_easy_cleanup(curl);
  }
}

// A service whose loop has begun (its record and id held) and then waits for good.
struct Running {
  kimbet::bench::Scratch scratch;
  std::unique_ptr<Service> service;

  Running() {
    Pieces pieces;
    pieces.folder = scratch.path();
    pieces.endpoint = "http://127.0.0.1:9/p";
    pieces.version = "1.2.0";
    pieces.environment = [] { return Environment{"1.2.0", "linux", "12", "x86_64", "en", false}; };
    pieces.sleep = [](std::chrono::milliseconds, std::stop_token stop) {
      sleep_for(std::chrono::hours(24), stop);
    };
    pieces.transport = std::make_shared<Http>();
    pieces.settings = [] { return std::optional<kimbet::config::Settings>(); };
    pieces.activity = std::make_shared<std::atomic<bool>>(false);
    service = std::make_unique<Service>(std::move(pieces));
    service->set_enabled(true);
    // The loop's begin and the benchmark's own take the same steps; the generation is 1.
    kimbet::bench::check(service->begin(1, true).has_value(), "begin");
  }
};

void beat(benchmark::State& state) {
  Running running;
  for (auto _ : state)
    if (!running.service->beat(1)) state.SkipWithError("beat failed");
}

void bare_state_write(benchmark::State& state) {
  kimbet::bench::Scratch scratch;
  const std::string bytes = State{true, 1'700'000'000, 42, "1.2.0", false}.to_json();
  for (auto _ : state)
    kimbet::bench::bare_durable_write(scratch.path() / ".tmpstate", scratch.path() / "state",
                                      bytes);
}

BENCHMARK(telemetry_post)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_curl_post)->Unit(benchmark::kMicrosecond);
BENCHMARK(beat)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_state_write)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("telemetry_post", "bare_curl_post", "post / bare libcurl POST: {:.2f}");
    reporter.print_ratio("beat", "bare_state_write", "beat / bare durable write: {:.2f}");
  });
}
