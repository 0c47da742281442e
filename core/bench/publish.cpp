// Publishing's element tree over the page of the Markdown benchmark's 1 MB and 10 MB
// corpus: parse, a walk over every element and the written HTML, beside libgumbo's own parse
// of the same page (the floor: the goal is at most twice its time, growing linearly). Then
// the first read of the built-in presets, which the engine's start pays once, and the
// picture placement of 500 and 5,000 data-URL pictures just over the embedding budget (the
// goal: ten times the pictures in at most about eleven times the time, n log n).
//
// Then the CSS inliner: the wechat preset's look prepared and inlined over the same
// documents' bodies, beside the npm package juice inlining the same page and prepared sheet
// (run by Node, the two alternating round by round; `npm ci` in core/bench/juice first), and
// beside our own HTML render of the document. Goals: at least 5x faster than juice, linear
// in the page's size, at most 2x the render.
//
// Then a destination's whole paste (every pass, as "publishCopy" builds it) for wechat and
// gdocs over the same documents, beside publishing's render of the document alone, the
// first of those passes. Goal: at most 3x the render, linear.
//
// And a static-site post citing 200 pictures written into an empty site ("publishSiteWrite":
// each picture written through the safe writer, flushed and renamed), beside `cp` of the
// same pictures into an empty folder.

// Last, under a display, the long image at 1080 pixels and scale 2 of the tallest prefix of
// the corpus that one canvas takes (the whole 1 MB text is refused as too tall), beside
// the bare snapshots of the same page; goals: at most 1.3x their time, and a peak of one
// canvas, one page and a fixed overhead.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <gumbo.h>

#include "bench_desktop.h"
#include "bench_inputs.h"
#include "bench_support.h"
#include "commands/decode/request.h"
#include "commands/execute.h"
#include "conversion/html/body.h"
#include "conversion/html/page.h"
#include "conversion/html/sheet.h"
#include "conversion/parse/parse.h"
#include "engine/engine.h"
#include "platform/capture/stitch.h"
#include "platform/webkit/snapshot.h"
#include "publish/dom/parse.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/images/images.h"
#include "publish/inline/inliner.h"
#include "publish/inline/prepare.h"
#include "publish/long_image/draw.h"
#include "publish/long_image/long_image.h"
#include "publish/pipeline/build.h"
#include "publish/preset/looks.h"
#include "publish/preset/preset.h"
#include "publish/render/render.h"
#include "webkit/main_loop.h"

namespace {

using namespace kimbet;

constexpr std::size_t kMegabyte = 1000 * 1000;

// The document model of the English corpus of that many megabytes.
const std::vector<conversion::model::Node>& document(std::int64_t megabytes) {
  static std::map<std::int64_t, std::vector<conversion::model::Node>> documents;
  auto found = documents.find(megabytes);
  if (found != documents.end()) return found->second;
  const std::string text = bench::corpus(static_cast<std::size_t>(megabytes) * kMegabyte);
  std::vector<messages::Message> notices;
  auto nodes = conversion::model::parse(text, notices);
  bench::check(nodes.ok(), "parsing the corpus");
  return documents.emplace(megabytes, std::move(*nodes)).first->second;
}

// The English page of the corpus of that many megabytes.
const std::string& page(std::int64_t megabytes) {
  static std::map<std::int64_t, std::string> pages;
  auto found = pages.find(megabytes);
  if (found != pages.end()) return found->second;
  return pages
      .emplace(megabytes, conversion::html::page_with(document(megabytes), {}, 2, true, "", "en"))
      .first->second;
}

// The published body of the same document: its blocks inside the article root.
const std::string& published_body(std::int64_t megabytes) {
  static std::map<std::int64_t, std::string> bodies;
  auto found = bodies.find(megabytes);
  if (found != bodies.end()) return found->second;
  return bodies
      .emplace(megabytes, "<section data-kimbet=\"\">" +
                              conversion::html::body(document(megabytes)) + "</section>")
      .first->second;
}

// The page's sheet with the wechat preset's look (the first it offers) laid over it.
const std::string& wechat_sheet() {
  static const std::string sheet = [] {
    const publish::preset::Preset* wechat = publish::preset::PRESETS.find("wechat");
    bench::check(wechat != nullptr && !wechat->themes.empty(), "finding the wechat look");
    return conversion::html::stylesheet({}, 2, "") +
           std::string(*publish::preset::theme(wechat->themes.front()));
  }();
  return sheet;
}

void gumbo_parse(benchmark::State& state) {
  const std::string& html = page(state.range(0));
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // as the tree's parser runs it
  for (auto _ : state) {
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    benchmark::DoNotOptimize(output->root);
    gumbo_destroy_output(&options, output);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(gumbo_parse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void tree(benchmark::State& state) {
  const std::string& html = page(state.range(0));
  for (auto _ : state) {
    publish::dom::Element root = publish::dom::parse_document(html);
    std::size_t elements = 0;
    publish::dom::each(root.children, [&](const publish::dom::Element&) { ++elements; });
    std::string out;
    out.reserve(html.size());
    publish::dom::serialize(root.children, false, out);
    benchmark::DoNotOptimize(elements + out.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(tree)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The first read only: every later one is the shared list.
void presets_first_read(benchmark::State& state) {
  for (auto _ : state) {
    auto read = publish::preset::parse_all();
    bench::check(read.ok(), "reading the built-in presets");
    benchmark::DoNotOptimize(read->size());
  }
}
BENCHMARK(presets_first_read)->Iterations(1)->Unit(benchmark::kMicrosecond);

// Pictures of a few sizes whose data URLs together pass the budget by 1,000 bytes, so that
// the longest few become steps.
void budget(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<publish::render::ImageRef> refs(count);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto& ref = refs[i];
    ref.index = i + 1;
    ref.placeholder = "kimbet-image:" + std::to_string(ref.index);
    ref.data = "data:image/png;base64," + std::string(400 + (i * 7919) % 800, 'A');
    ref.mime = "image/png";
    ref.bytes = ref.data->size() * 3 / 4;
    total += ref.data->size();
  }
  publish::preset::Preset preset;
  preset.embed_budget = total - 1000;
  for (auto _ : state) {
    publish::Losses losses;
    auto applied = publish::images::apply({}, refs, publish::preset::Strategy::Embed, preset,
                                          "[{n}]", "#999", losses);
    benchmark::DoNotOptimize(applied.images.size());
  }
}
BENCHMARK(budget)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Our side: the sheet prepared for the page, then inlined into it.
std::size_t inline_wechat_once(std::int64_t megabytes) {
  const std::string& body = published_body(megabytes);
  const publish::inline_::Prepared prepared = publish::inline_::prepare(wechat_sheet(), "en", body);
  const publish::dom::Nodes nodes =
      publish::inline_::inline_(body, prepared, "en", *publish::preset::PRESETS.find("wechat"));
  return nodes.size();
}

void inline_wechat(benchmark::State& state) {
  published_body(state.range(0));  // made once, outside the timing
  wechat_sheet();
  for (auto _ : state) benchmark::DoNotOptimize(inline_wechat_once(state.range(0)));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(published_body(state.range(0)).size()));
}
BENCHMARK(inline_wechat)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Our own HTML render of the same document, the page the exports write.
void render_html(benchmark::State& state) {
  const auto& nodes = document(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(conversion::html::page_with(nodes, {}, 2, true, "", "en").size());
  }
}
BENCHMARK(render_html)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// juice, given the page the inliner builds from the prepared sheet: the milliseconds of
// its call alone, as Node reports them; none when it could not run.
std::optional<double> juice_once(const std::filesystem::path& page_file) {
  const std::string command =
      fmt::format("node '{}/inline.mjs' '{}'", KIMBET_JUICE_DIR, page_file.string());
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  double took = -1;
  const int read = std::fscanf(pipe, "%lf", &took);
  const int status = ::pclose(pipe);
  if (read != 1 || status != 0) return std::nullopt;
  return took;
}

// Both inliners, alternating; counters ours_ms and juice_ms (medians with their spread).
void inline_vs_juice(benchmark::State& state) {
  if (!std::filesystem::exists(std::filesystem::path(KIMBET_JUICE_DIR) / "node_modules")) {
    state.SkipWithError("juice is not installed: npm ci in core/bench/juice");
    return;
  }
  const std::int64_t megabytes = state.range(0);
  const std::string& body = published_body(megabytes);
  const bench::Scratch scratch;
  const std::filesystem::path page_file = scratch.path() / "page.html";
  {
    const publish::inline_::Prepared prepared =
        publish::inline_::prepare(wechat_sheet(), "en", body);
    std::ofstream(page_file) << "<!doctype html><html lang=\"en\"><head><style>" << prepared.css
                             << "</style></head><body><article>" << body
                             << "</article></body></html>";
  }
  bool failed = false;
  auto ours = [&] {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(inline_wechat_once(megabytes));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  auto theirs = [&] {
    const auto took = juice_once(page_file);
    failed = failed || !took;
    return took.value_or(0);
  };
  const auto [our_times, their_times] = bench::alternate(state, ours, theirs);
  if (failed) {
    state.SkipWithError("juice did not run");
    return;
  }
  bench::spread(state, "ours_ms", our_times);
  bench::spread(state, "juice_ms", their_times);
  state.counters["juice_over_ours"] = bench::median(their_times) / bench::median(our_times);
}
BENCHMARK(inline_vs_juice)
    ->Arg(1)
    ->Iterations(3)
    ->Arg(10)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// An engine of its own for the builds, which read the writer's settings.
struct Publishing {
  Publishing() {
    auto made = Engine::with_open_requests(scratch.path() / "data",
                                           std::make_shared<OpenRequests::element_type>(), {});
    bench::check(made.ok(), "starting the engine");
    engine = std::move(made).value();
  }
  bench::Scratch scratch;  // outlives the engine, which is declared after it
  std::shared_ptr<Engine> engine;
};

Publishing& publishing() {
  static Publishing shared;
  return shared;
}

const document::Document& corpus_document(std::int64_t megabytes) {
  static std::map<std::int64_t, document::Document> documents;
  auto found = documents.find(megabytes);
  if (found != documents.end()) return found->second;
  document::Document made;
  made.text = support::Rope(bench::corpus(static_cast<std::size_t>(megabytes) * kMegabyte));
  return documents.emplace(megabytes, std::move(made)).first->second;
}

publish::Options options_for(std::string_view preset) {
  publish::Options options;
  options.preset = preset;
  options.lang = "en";
  return options;
}

void publish_render(benchmark::State& state) {
  const auto& document = corpus_document(state.range(0));
  publish::render::RenderInput input;
  input.typesetting.language = "en";
  input.spacing = 2;
  for (auto _ : state) {
    auto rendered = publish::render::render(*publishing().engine, document, input);
    bench::check(rendered.ok(), "rendering");
    benchmark::DoNotOptimize(rendered->body.size());
  }
}
BENCHMARK(publish_render)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void build(benchmark::State& state, std::string_view preset) {
  const auto& document = corpus_document(state.range(0));
  const publish::Options options = options_for(preset);
  for (auto _ : state) {
    auto built = publish::pipeline::build(*publishing().engine, document, options);
    bench::check(built.ok(), "building");
    benchmark::DoNotOptimize(built->body.size());
  }
}
BENCHMARK_CAPTURE(build, wechat, "wechat")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(build, gdocs, "gdocs")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

constexpr int kSitePictures = 200;
constexpr std::size_t kSitePictureBytes = 64 * 1024;

// A document citing kSitePictures pictures of their own bytes, open for the window "main".
struct SitePost {
  SitePost() {
    const std::filesystem::path pictures = publishing().scratch.path() / "post" / "pictures";
    std::filesystem::create_directories(pictures);
    std::string text = "# Two hundred pictures\n\n";
    std::string bytes(kSitePictureBytes, '\0');
    for (int i = 0; i < kSitePictures; ++i) {
      for (std::size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>((at * 131 + static_cast<std::size_t>(i) * 7) % 251);
      std::ofstream(pictures / fmt::format("p{:03}.png", i), std::ios::binary) << bytes;
      text += fmt::format("![picture {0}](pictures/p{0:03}.png)\n\n", i);
    }
    const std::filesystem::path post = pictures.parent_path() / "post.md";
    std::ofstream(post, std::ios::binary) << text;
    auto opened = commands::execute(publishing().engine, "main",
                                    commands::Request{commands::Request::Open{post}});
    bench::check(opened.ok(), "opening the post");
    id = (*opened)["id"].get<std::string>();
  }
  std::string id;
};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A new empty folder under the shared scratch folder, whatever was there before.
std::filesystem::path emptied(std::string_view name) {
  const std::filesystem::path folder = publishing().scratch.path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void site_post(benchmark::State& state) {
  static const SitePost post;
  const std::filesystem::path pictures = publishing().scratch.path() / "post" / "pictures";
  const auto ours = [&] {
    publish::site::SiteOptions site;
    site.generator = publish::site::SiteGenerator::Hugo;
    site.folder = emptied("site");
    site.slug = "pictures";
    site.date = "2024-05-01";
    commands::Request::PublishSiteWrite request;
    request.site = site;
    request.options.id = post.id;
    request.options.preset = "static-site";
    const auto start = std::chrono::steady_clock::now();
    auto written = commands::execute(publishing().engine, "main", commands::Request{request});
    const double took = ms_since(start);
    bench::check(written.ok() && (*written)["images"] == kSitePictures, "writing the post");
    return took;
  };
  const auto theirs = [&] {
    const std::filesystem::path copies = emptied("copies");
    const auto start = std::chrono::steady_clock::now();
    bench::check(bench::run_quietly({"cp", "-r", pictures.c_str(), copies.c_str()}) == 0, "cp");
    return ms_since(start);
  };
  const auto [our_times, their_times] = bench::alternate(state, ours, theirs);
  bench::spread(state, "post_ms", our_times);
  bench::spread(state, "cp_ms", their_times);
  state.counters["post_over_cp"] = bench::median(our_times) / bench::median(their_times);
}
BENCHMARK(site_post)->Iterations(9)->Unit(benchmark::kMillisecond);

// ---- The long image, drawn by the desktop's snapshot backend (under a display). ----

// The backend, with the desktop started once; none without a display.
platform::webkit::WebKit* snapshots() {
  static const bench::Scratch scratch;
  static const bool started = bench::start_desktop(scratch);
  static platform::webkit::WebKit backend;
  return started ? &backend : nullptr;
}

publish::long_image::LongOptions phone_pages() {
  publish::long_image::LongOptions options;  // 3:4 pages, breaks where a page is full
  options.width = 1080;
  options.scale = 2;
  return options;
}
constexpr std::uint32_t kPhoneCssWidth = 540;
constexpr double kMiB = 1024.0 * 1024.0;

// The long image's page of the corpus's first `bytes`, as the destination renders it.
std::string long_page(std::size_t bytes) {
  document::Document document;
  document.text = support::Rope(bench::corpus(bytes));
  const auto* preset = publish::pipeline::ready_preset("long-image").value();
  auto rendered =
      publish::render::render(*publishing().engine, document,
                              publish::pipeline::render_input(options_for("long-image"), *preset));
  bench::check(rendered.ok(), "rendering");
  return publish::long_image::page_html(*rendered, rendered->body, "");
}

// Runs `work` on a thread of its own while this thread runs the main loop; its seconds.
template <class Work>
double seconds_on_the_loop(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  tests::run_main_loop_during(work);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The page's height in CSS pixels at the phone's width.
std::uint32_t measured_height(platform::webkit::WebKit& backend, const std::string& page) {
  Result<platform::capture::Shot> shot = messages::Message("backend.pdfDesktop");
  seconds_on_the_loop([&] {
    shot = backend.snapshot(page, kPhoneCssWidth, platform::capture::Clip{0, 0, 1, 1}, 2);
    backend.end_capture();
  });
  bench::check(shot.ok(), "measuring the page");
  return shot->height;
}

// The corpus's prefix whose page is about 30,000 CSS pixels tall: 60,000 rows, near the
// 65,536 that one canvas may have.
const std::string& tallest_long_page(platform::webkit::WebKit& backend) {
  static const std::string page = [&] {
    constexpr std::size_t kProbe = 64 * 1024;
    const std::uint32_t probed = measured_height(backend, long_page(kProbe));
    return long_page(kProbe * 30'000 / std::max<std::uint32_t>(probed, 1));
  }();
  return page;
}

// The long image of the tallest page that fits one canvas, beside the bare snapshots of the
// same page in the stretches the canvas is stitched from, alternated round by round, with
// the drawing's peak memory beside one canvas and one page.
void long_image(benchmark::State& state) {
  platform::webkit::WebKit* backend = snapshots();
  if (!backend) return state.SkipWithError("no display");
  const std::string& page = tallest_long_page(*backend);
  const std::uint32_t height = measured_height(*backend, page);
  const auto slice = static_cast<std::uint32_t>(backend->max_height() / 2);
  std::vector<double> peaks;
  std::size_t pages = 0;
  const auto drawn = [&] {
    double seconds = 0;
    peaks.push_back(bench::peak_during([&] {
      seconds = seconds_on_the_loop([&] {
        auto drawn = publish::long_image::draw(*backend, page, phone_pages());
        bench::check(drawn.ok(), "the long image");
        pages = drawn->size();
      });
    }));
    return seconds;
  };
  const auto bare = [&] {
    return seconds_on_the_loop([&] {
      for (std::uint32_t y = 0; y < height; y += slice) {
        const platform::capture::Clip clip{0, y, kPhoneCssWidth, std::min(slice, height - y)};
        bench::check(backend->snapshot(page, kPhoneCssWidth, clip, 2).ok(), "a snapshot");
      }
      backend->end_capture();
    });
  };
  bare();  // warms the web process and the fonts for both sides
  const auto [ours, peer] = bench::alternate(state, drawn, bare);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / peer[i]);
  bench::spread(state, "over_bare", ratios);
  state.counters["seconds"] = bench::median(ours);
  state.counters["bare_seconds"] = bench::median(peer);
  state.counters["peak_MiB"] = bench::median(peaks) / kMiB;
  state.counters["canvas_MiB"] = 4.0 * 1080 * 2 * height / kMiB;
  state.counters["page_MiB"] = 4.0 * 1080 * 1440 / kMiB;
  state.counters["css_height"] = height;
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(long_image)->Iterations(3)->Unit(benchmark::kSecond);

// The whole 1 MB text is far taller than one canvas: the drawing is refused.
void long_image_of_1mb(benchmark::State& state) {
  platform::webkit::WebKit* backend = snapshots();
  if (!backend) return state.SkipWithError("no display");
  const std::string page = long_page(kMegabyte);
  for (auto _ : state) {
    Result<std::vector<publish::long_image::Page>> drawn = std::vector<publish::long_image::Page>{};
    seconds_on_the_loop([&] { drawn = publish::long_image::draw(*backend, page, phone_pages()); });
    if (!drawn.ok()) {
      const std::string refusal = "refused: " + drawn.error().display();
      return state.SkipWithError(refusal.c_str());
    }
  }
}
BENCHMARK(long_image_of_1mb)->Iterations(1)->Unit(benchmark::kSecond);

void summary(const bench::RatioReporter& reporter) {
  for (const char* size : {"1", "10"}) {
    reporter.print_ratio(fmt::format("tree/{}", size), fmt::format("gumbo_parse/{}", size),
                         fmt::format("parse, walk and write of the {} MB page: {{:.2f}}x "
                                     "gumbo's parse alone",
                                     size));
  }
  reporter.print_ratio("tree/10", "tree/1", "10 MB over 1 MB: {:.2f}x the time");
  reporter.print_ratio("budget/5000", "budget/500",
                       "picture placement, 5,000 over 500 pictures: {:.2f}x the time");
  for (const char* size : {"1", "10"}) {
    reporter.print_ratio(fmt::format("inline_wechat/{}", size), fmt::format("render_html/{}", size),
                         fmt::format("prepare and inline of the {} MB body: {{:.2f}}x our HTML "
                                     "render of it",
                                     size));
  }
  reporter.print_ratio("inline_wechat/10", "inline_wechat/1",
                       "inliner, 10 MB over 1 MB: {:.2f}x the time");
  for (const char* preset : {"wechat", "gdocs"}) {
    for (const char* size : {"1", "10"}) {
      reporter.print_ratio(
          fmt::format("build/{}/{}", preset, size), fmt::format("publish_render/{}", size),
          fmt::format("the {} paste of the {} MB text: {{:.2f}}x its render", preset, size));
    }
    reporter.print_ratio(fmt::format("build/{}/10", preset), fmt::format("build/{}/1", preset),
                         fmt::format("the {} paste, 10 MB over 1 MB: {{:.2f}}x the time", preset));
  }
  if (const auto* post = reporter.find("site_post")) {
    std::cout << fmt::format("a site post with 200 pictures: {:.2f}x cp of the same pictures\n",
                             post->counters.at("post_over_cp"));
  }
  if (const auto* drawn = reporter.find("long_image")) {
    const auto& c = drawn->counters;
    std::cout << fmt::format(
        "the long image of {:.0f} CSS pixels ({:.0f} pages at 1080 px, scale 2): {:.2f}x the bare "
        "snapshots [{:.2f}-{:.2f}] (goal at most 1.3x); peak memory {:.0f} MiB beside one canvas "
        "{:.0f} MiB and one page {:.1f} MiB\n",
        c.at("css_height"), c.at("pages"), c.at("over_bare"), c.at("over_bare_min"),
        c.at("over_bare_max"), c.at("peak_MiB"), c.at("canvas_MiB"), c.at("page_MiB"));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << fmt::format("peak resident memory: {:.0f} MB\n", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv, summary);
}
