// Serving the largest script of the tests' fixture front end, "/assets/app.js", through the
// asset resolver (request key, lookup, decompression into a fresh buffer, digest check,
// type) beside a bare brotli decompression of the same stored bytes into a buffer of the
// file's size. The ratio of the two is printed at the end.

#include <brotli/decode.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "main/embedded/policy.h"
#include "main/embedded/resolver.h"

extern "C" const char kimbet_fixture_assets[];
extern "C" const unsigned long kimbet_fixture_assets_size;

namespace {

using namespace kimbet::main::embedded;

constexpr std::string_view kScript = "/assets/app.js";

Table fixture() {
  auto table = Table::open({kimbet_fixture_assets, kimbet_fixture_assets_size});
  kimbet::bench::check(table.ok(), "opening the fixture's asset table");
  return *table;
}

void BM_Resolve(benchmark::State& state) {
  const Resolver resolver(fixture(), std::string(kPolicy));
  for (auto _ : state) {
    auto response = resolver.resolve(kScript);
    if (!response.ok()) state.SkipWithError(response.error().text().c_str());
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          fixture().find(kScript)->size);
}

void BM_BrotliDecompress(benchmark::State& state) {
  const Asset script = *fixture().find(kScript);
  for (auto _ : state) {
    std::string bytes(script.size, '\0');
    std::size_t size = bytes.size();
    const auto result = BrotliDecoderDecompress(
        script.stored.size(), reinterpret_cast<const std::uint8_t*>(script.stored.data()), &size,
        reinterpret_cast<std::uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS) state.SkipWithError("brotli failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * script.size);
}

BENCHMARK(BM_Resolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrotliDecompress)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("BM_Resolve", "BM_BrotliDecompress");
  });
}
