// Request decoding beside a plain nlohmann::json::parse of the same text: an "edit" of
// 10,000 changes carrying 4 MiB of inserted text, an "edit" of 50,000 small changes (about
// 2.4 MB, where the cost per change counts most), and an "assetImport" carrying 11 MB of
// base64. Decoding parses with the strict reader (members in order, positions, repeats)
// and then builds the typed request; the ratio to the plain parse is printed at the end.

#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "commands/decode/request.h"

namespace {

std::string edit_request() {
  constexpr std::size_t kChanges = 10000;
  constexpr std::size_t kInserted = 4 * 1024 * 1024;
  // Mostly ASCII with a line break, a quotation mark and some two-byte letters.
  std::string piece = "Ein Absatz mit Umlauten: äöü, \\\"Zitat\\\" und Zeilenende\\n";
  std::string insert;
  while (insert.size() < kInserted / kChanges) insert += piece;
  insert.resize(kInserted / kChanges);
  while (!insert.empty() && (insert.back() == '\\' || (insert.back() & 0xC0) == 0xC0)) insert.pop_back();
  std::string text = R"({"type":"edit","id":"0b7f3c2e-5d1a-4c8e-9f00-2a6b7c8d9e10","revision":41,"changes":[)";
  for (std::size_t i = 0; i < kChanges; ++i) {
    if (i > 0) text += ',';
    fmt::format_to(std::back_inserter(text), R"({{"from":{},"to":{},"insert":"{}"}})", i * 500,
                   i * 500 + 3, insert);
  }
  text += R"(],"authorship":[{"from":0,"to":12,"at":1718000000}]})";
  return text;
}

std::string small_edit_request() {
  constexpr std::size_t kChanges = 50000;
  std::string text =
      R"({"type":"edit","id":"0b7f3c2e-5d1a-4c8e-9f00-2a6b7c8d9e10","revision":41,"changes":[)";
  for (std::size_t i = 0; i < kChanges; ++i) {
    if (i > 0) text += ',';
    fmt::format_to(std::back_inserter(text), R"({{"from":{},"to":{},"insert":"{}"}})",
                   1000000 + i * 7, 1000000 + i * 7 + (i % 3), i % 5 == 0 ? "\\n" : "word");
  }
  text += "]}";
  return text;
}

std::string asset_request() {
  constexpr std::size_t kBase64 = 11 * 1000 * 1000;
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text =
      R"({"type":"assetImport","id":"0b7f3c2e-5d1a-4c8e-9f00-2a6b7c8d9e10","input":{"kind":"bytes","name":"picture.png","base64":")";
  text.reserve(text.size() + kBase64 + 8);
  for (std::size_t i = 0; i < kBase64; ++i) text += kAlphabet[(i * 7 + i / 64) % 64];
  text += R"("}})";
  return text;
}

const std::string& edit_text() {
  static const std::string text = edit_request();
  return text;
}
const std::string& small_edit_text() {
  static const std::string text = small_edit_request();
  return text;
}
const std::string& asset_text() {
  static const std::string text = asset_request();
  return text;
}

void decode_text(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto request = kimbet::commands::decode_request_text(text);
    if (!request.ok()) state.SkipWithError(request.error().text().c_str());
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void parse_text(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DecodeEdit(benchmark::State& state) { decode_text(state, edit_text()); }
void BM_NlohmannEdit(benchmark::State& state) { parse_text(state, edit_text()); }
void BM_DecodeSmallEdits(benchmark::State& state) {
  decode_text(state, small_edit_text());
}
void BM_NlohmannSmallEdits(benchmark::State& state) {
  parse_text(state, small_edit_text());
}
void BM_DecodeAssetImport(benchmark::State& state) { decode_text(state, asset_text()); }
void BM_NlohmannAssetImport(benchmark::State& state) { parse_text(state, asset_text()); }

BENCHMARK(BM_DecodeEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSmallEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannSmallEdits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAssetImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannAssetImport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kimbet::bench::run(argc, argv, [](const kimbet::bench::RatioReporter& reporter) {
    reporter.print_ratio("BM_DecodeEdit", "BM_NlohmannEdit");
    reporter.print_ratio("BM_DecodeSmallEdits", "BM_NlohmannSmallEdits");
    reporter.print_ratio("BM_DecodeAssetImport", "BM_NlohmannAssetImport");
  });
}
