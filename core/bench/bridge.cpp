// The native bridge under a display (bridge_vs_chromium.sh runs it so):
//
//   bench_bridge page BYTES FILE  writes the print page of the first BYTES of the Markdown
//                                 corpus to FILE, on A4 paper with 20 mm margins
//   bench_bridge pdf PAGE OUT     prints the page file to the PDF file OUT as a PDF export
//                                 does (A4, 20 mm margins, an outline); the script times the
//                                 whole process beside the peers'
//   bench_bridge png [ROUNDS]     a long PNG of a page 40,000 pixels tall, with and without
//                                 encoding the file, beside the sum of the bare snapshots it
//                                 is stitched from, alternated round by round, and the peak
//                                 memory of each beside its goal
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_desktop.h"
#include "bench_inputs.h"
#include "bench_support.h"
#include "conversion/html/page.h"
#include "conversion/parse/parse.h"
#include "platform/capture/stitch.h"
#include "platform/webkit/printing.h"
#include "platform/webkit/snapshot.h"
#include "webkit/main_loop.h"

namespace kimbet {
namespace {

using Clock = std::chrono::steady_clock;

// The PDF export's defaults: A4 paper and margins of 20 mm, in points.
constexpr double kMargin = 20.0 * 72.0 / 25.4;
// Given to every side in the page itself, so that the peers print the same sheets.
constexpr std::string_view kPaper = "<style>@page{size:A4;margin:20mm}</style><body>";

// The long picture: a PNG export's width and scale, on a page of 20,000 CSS pixels, which
// is 40,000 rows of pixels (the tallest a PNG export takes is 65,536).
constexpr std::uint32_t kWidth = 800;
constexpr float kScale = 2.0F;
constexpr std::uint32_t kPageHeight = 20'000;
// The PNG export's own look, with the article cut to the page's height: enough text is
// given to fill it.
constexpr std::string_view kTallBody =
    "<style>body{margin:0}article{max-width:none;margin:0;padding:32px;box-sizing:border-box;"
    "height:20000px;overflow:hidden}</style><body>";
constexpr std::size_t kTallText = 192 * 1024;
// At most this much longer than the snapshots alone.
constexpr double kTimeGoal = 1.2;
// What the stitcher may hold besides the canvas and one decoded stretch: the stretch's PNG
// file, the finished PNG file and the allocator's slack.
constexpr double kOverheadMiB = 64.0;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double mebibytes(double bytes) {
  return bytes / (1024.0 * 1024.0);
}

std::string print_page_of(std::string_view markdown) {
  std::vector<messages::Message> notices;
  auto nodes = conversion::model::parse(markdown, notices);
  bench::check(nodes.ok(), "parsing");
  return conversion::html::print_page(nodes.value(), 2, true, "", "en");
}

// `page` with `style` (ending in "<body>") in place of its "<body>".
std::string restyled(std::string page, std::string_view style) {
  const std::size_t body = page.find("<body>");
  bench::check(body != std::string::npos, "finding the body");
  page.replace(body, std::string_view("<body>").size(), style);
  return page;
}

int write_page(std::size_t bytes, const char* file) {
  std::ofstream(file, std::ios::binary) << restyled(print_page_of(bench::corpus(bytes)), kPaper);
  return 0;
}

int print_pdf(const char* page_file, const char* destination) {
  const bench::Scratch scratch;
  if (!bench::start_desktop(scratch)) return std::fprintf(stderr, "no display\n"), 2;
  const std::string page = bench::read_file(page_file);
  platform::webkit::Pdf pdf;
  Status printed;
  tests::run_main_loop_during(
      [&] { printed = pdf.print(page, destination, false, {.bookmarks = true}, kMargin); });
  if (!printed.ok()) return std::fprintf(stderr, "%s\n", printed.error().debug().c_str()), 1;
  return 0;
}

// One side's figures, round by round.
struct Side {
  std::vector<double> seconds;
  std::vector<double> peak_bytes;
};

// One row of the table bridge_vs_chromium.sh prints: ours, the peer, the ratio's median
// [min-max], the goal ("-" for none) and whether it is met.
void print_row(std::string_view name, double ours, double peer, const std::vector<double>& ratios,
               std::string_view goal, std::string_view met, std::string_view unit) {
  std::printf("%-44.*s %10.3f %10.3f %6.2f [%5.2f-%5.2f] %-8.*s %-4.*s  (%.*s)\n",
              static_cast<int>(name.size()), name.data(), ours, peer, bench::median(ratios),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), static_cast<int>(goal.size()),
              goal.data(), static_cast<int>(met.size()), met.data(), static_cast<int>(unit.size()),
              unit.data());
}

// Each round's `ours` over its `peer`.
std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& peer) {
  std::vector<double> answer;
  for (std::size_t round = 0; round < ours.size(); ++round)
    answer.push_back(ours[round] / peer[round]);
  return answer;
}

int long_png(int rounds) {
  const bench::Scratch scratch;
  if (!bench::start_desktop(scratch)) return std::fprintf(stderr, "no display\n"), 2;
  const std::string page = restyled(print_page_of(bench::corpus(kTallText)), kTallBody);
  platform::webkit::WebKit backend;
  // The stretches the stitcher takes: as tall as one snapshot may be at the scale.
  const auto slice = static_cast<std::uint32_t>(static_cast<float>(backend.max_height()) / kScale);
  std::vector<platform::capture::Clip> clips;
  for (std::uint32_t y = 0; y < kPageHeight; y += slice)
    clips.push_back({0, y, kWidth, std::min(slice, kPageHeight - y)});

  Side ours, canvas_only, peer;
  std::size_t png_bytes = 0;
  const auto stitched = [&] {
    const auto start = Clock::now();
    ours.peak_bytes.push_back(bench::peak_during([&] {
      auto png = platform::capture::long_png(backend, page, kWidth, kScale);
      bench::check(png.ok(), "the long PNG");
      png_bytes = png->size();
    }));
    ours.seconds.push_back(seconds_since(start));
  };
  // The same without the final PNG file, to show what encoding it adds.
  const auto pasted = [&] {
    const auto start = Clock::now();
    canvas_only.peak_bytes.push_back(bench::peak_during([&] {
      bench::check(platform::capture::capture_long(backend, page, kWidth, kScale).ok(),
                   "the long canvas");
    }));
    canvas_only.seconds.push_back(seconds_since(start));
  };
  const auto bare = [&] {
    const auto start = Clock::now();
    peer.peak_bytes.push_back(bench::peak_during([&] {
      for (const platform::capture::Clip& clip : clips) {
        auto shot = backend.snapshot(page, kWidth, clip, kScale);
        bench::check(shot.ok(), "a snapshot");
        bench::check(shot->height == kPageHeight, "the page's height");
      }
      backend.end_capture();
    }));
    peer.seconds.push_back(seconds_since(start));
  };
  tests::run_main_loop_during([&] {
    bare();  // warms the web process and the fonts for both sides
    peer = {};
    for (int round = 0; round < rounds; ++round) {
      if (round % 2 == 0) {
        stitched();
        pasted();
        bare();
      } else {
        bare();
        pasted();
        stitched();
      }
    }
  });

  const double canvas = 4.0 * kWidth * kScale * kPageHeight * kScale;
  const double stretch = 4.0 * kWidth * kScale * slice * kScale;
  const double allowed = mebibytes(canvas + stretch) + kOverheadMiB;
  const double peak = mebibytes(bench::median(ours.peak_bytes));
  const std::vector<double> times = ratios(ours.seconds, peer.seconds);
  const bool fast = bench::median(times) <= kTimeGoal;
  print_row(fmt::format("long PNG, {} rows / {} bare snapshots", kPageHeight * 2, clips.size()),
            bench::median(ours.seconds), bench::median(peer.seconds), times,
            fmt::format("<={:.2f}", kTimeGoal), fast ? "met" : "miss", "seconds");
  print_row("long PNG without its file / bare snapshots", bench::median(canvas_only.seconds),
            bench::median(peer.seconds), ratios(canvas_only.seconds, peer.seconds), "-", "",
            "seconds");
  print_row("long PNG peak memory / bare snapshots'", peak,
            mebibytes(bench::median(peer.peak_bytes)), ratios(ours.peak_bytes, peer.peak_bytes),
            fmt::format("<={:.0f}MiB", allowed), peak <= allowed ? "met" : "miss",
            "MiB above the start; the goal is ours");
  std::printf(
      "the memory goal: canvas %.0f MiB + one stretch %.0f MiB + %.0f MiB; the PNG file %.1f MiB\n",
      mebibytes(canvas), mebibytes(stretch), kOverheadMiB, mebibytes(png_bytes));
  return 0;
}

}  // namespace
}  // namespace kimbet

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "page" && argc == 4) return kimbet::write_page(std::stoul(argv[2]), argv[3]);
  if (mode == "pdf" && argc == 4) return kimbet::print_pdf(argv[2], argv[3]);
  if (mode == "png" && argc <= 3) return kimbet::long_png(argc == 3 ? std::atoi(argv[2]) : 5);
  std::fprintf(stderr, "usage: bench_bridge page BYTES FILE | pdf PAGE OUT | png [ROUNDS]\n");
  return 2;
}
