// The program's own front end served as a window asks for it, for bench_report.sh: ours
// resolves the main bundle (the module script of "/index.html") through the asset resolver,
// which decompresses and checks it; the floor is brotli's decompression of the same stored
// bytes. Both are timed inside the process, so that the program's start (loading its
// libraries) does not count as serving.
//
//   bench_serve stored OUT          writes the main bundle's stored bytes to OUT
//   bench_serve resolve RUNS        serves the main bundle RUNS times
//   bench_serve decompress RUNS     decompresses its stored bytes RUNS times
// The last two print "seconds S", S the time of one run.
#include <brotli/decode.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "main/embedded/policy.h"
#include "main/embedded/resolver.h"

extern "C" const char kimbet_front_end[];
extern "C" const unsigned long kimbet_front_end_size;

namespace {

using namespace kimbet::main::embedded;

int fail(const std::string& why) {
  std::fprintf(stderr, "bench_serve: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: bench_serve stored OUT | resolve RUNS");
  auto table = Table::open({kimbet_front_end, kimbet_front_end_size});
  if (!table.ok()) return fail(table.error().text());
  const Resolver resolver(*table, std::string(kPolicy));
  auto page = resolver.resolve("/index.html");
  if (!page.ok()) return fail(page.error().text());
  std::smatch script;
  if (!std::regex_search(page->body, script, std::regex(R"re(<script[^>]*src="([^"]+)")re"))) {
    return fail("the page names no script");
  }
  const std::string bundle = script[1];
  const auto stored = table->find(bundle);
  if (!stored) return fail("no asset " + bundle);

  if (std::string_view(argv[1]) == "stored") {
    std::ofstream(argv[2], std::ios::binary).write(stored->stored.data(), stored->stored.size());
    std::printf("%s %zu stored, %zu served\n", bundle.c_str(), stored->stored.size(),
                static_cast<std::size_t>(stored->size));
    return 0;
  }
  const long runs = std::stol(argv[2]);
  if (runs <= 0) return fail("RUNS must be at least 1");
  std::string out(stored->size, '\0');
  const auto start = std::chrono::steady_clock::now();
  for (long run = 0; run < runs; ++run) {
    if (std::string_view(argv[1]) == "resolve") {
      auto response = resolver.resolve(bundle);
      if (!response.ok()) return fail(response.error().text());
      if (response->body.size() != stored->size) return fail("short answer");
    } else {
      std::size_t size = out.size();
      if (BrotliDecoderDecompress(stored->stored.size(),
                                  reinterpret_cast<const std::uint8_t*>(stored->stored.data()),
                                  &size, reinterpret_cast<std::uint8_t*>(out.data())) !=
              BROTLI_DECODER_RESULT_SUCCESS ||
          size != stored->size) {
        return fail("the stored bytes do not decompress");
      }
    }
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  std::printf("seconds %.9f\n", spent.count() / static_cast<double>(runs));
  return 0;
}
