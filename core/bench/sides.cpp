// One side of a side-by-side comparison, run in a process of its own so that neither
// parser inherits the other's heap: `bench_sides JOB FILE RUNS` reads FILE once (but for
// "open", which opens it in every run), does JOB once to warm up, then RUNS times, and
// prints "seconds MEDIAN" (the median wall time of one run). bench_report.sh runs the two
// sides alternately, round by round.
//
// Jobs: "events" and "headings" (our parser's events, of everything or of the headings),
// "model" (events and document model), "outline" and "ast" (what the requests of those
// names compute), "open" (a document opened from FILE with the counts its description
// carries), "cmark" (the peer: libcmark-gfm's parse with the table, strikethrough and task
// list extensions and footnotes, the tree freed), "page:LANG" (our whole road from the
// Markdown text to the typeset HTML page: every text pass on, the page's finishing passes,
// the page in language LANG), "cmark_html" (the peer's road: libcmark-gfm's parse as above
// and its HTML). RUNS 0 does the job once, unwarmed and untimed, for timing whole processes.
// `bench_sides names` lists the pathological inputs; `bench_sides make KIND BYTES FILE`
// writes an input instead: "corpus" (documentation
// Markdown), "spec" (the CommonMark reference text repeated), "own" (the project's own
// Markdown files repeated), "headings", "mixed" (Latin, CJK and emoji lines ended by CR LF)
// or "pathological:NAME".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include "../tests/markdown/pathological.h"
#include "bench_inputs.h"
#include "conversion/html/page.h"
#include "conversion/jobs/typeset.h"
#include "conversion/parse/parse.h"
#include "document/document.h"
#include "markdown/outline.h"
#include "markdown/parser.h"
#include "markdown/semantic.h"

namespace {

using namespace kimbet;

// Where the jobs leave a figure of their result, so that none is optimised away.
volatile std::size_t sink = 0;

markdown::Options compared_options() {
  markdown::Options options;
  options.tables = options.strikethrough = options.tasklists = options.footnotes = true;
  return options;
}

// libcmark-gfm's parse of `text`, and with `html` its HTML too.
void cmark_parse(const std::string& text, bool html) {
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
  for (const char* name : {"table", "strikethrough", "tasklist"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser, extension);
    }
  }
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* document = cmark_parser_finish(parser);
  if (html) {
    char* page = cmark_render_html(document, CMARK_OPT_FOOTNOTES,
                                   cmark_parser_get_syntax_extensions(parser));
    sink = std::strlen(page);
    std::free(page);
  }
  cmark_node_free(document);
  cmark_parser_free(parser);
}

// Markdown text to the typeset page in `language`, every pass of the pipeline on.
void typeset_page(const std::string& text, const std::string& language) {
  conversion::jobs::TypesetOptions options;
  options.language = language;
  options.inverted_marks = options.tcy = options.hyphenate = options.autospace = options.emphasis =
      true;
  options.page = conversion::jobs::PagePieces{};
  const conversion::jobs::ThaiSegmentation on = [] { return Result<bool>(true); };
  std::vector<messages::Message> notices;
  auto nodes = conversion::jobs::typeset_model(on, text, options, notices);
  sink = nodes ? conversion::html::page_with(*nodes, {}, 2, true, "", language).size() : 0;
}

// The work of a job on the text, or null for an unknown job (or "open", which reads the
// file itself).
std::function<void(const std::string&)> text_job(const std::string& name) {
  if (name == "events") {
    return [](const std::string& text) {
      sink = markdown::parse_view(text, compared_options()).events.size();
    };
  }
  if (name == "headings") {
    return [](const std::string& text) {
      sink = markdown::parse_headings(text, compared_options()).events.size();
    };
  }
  if (name == "model") {
    return [](const std::string& text) {
      std::vector<messages::Message> notices;
      sink = conversion::model::parse(text, notices)->size();
    };
  }
  if (name == "outline")
    return [](const std::string& text) { sink = markdown::outline(text)->headings.size(); };
  if (name == "ast")
    return [](const std::string& text) { sink = markdown::semantic(text)->size(); };
  if (name == "cmark") return [](const std::string& text) { cmark_parse(text, false); };
  if (name == "cmark_html") return [](const std::string& text) { cmark_parse(text, true); };
  if (name.starts_with("page:")) {
    return [language = name.substr(5)](const std::string& text) { typeset_page(text, language); };
  }
  return nullptr;
}

// The whole file in one read into a string of its size.
std::string read_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(std::filesystem::file_size(path), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The work of a job on FILE, or null for an unknown job. A job on the text reads the file
// once, here, before its runs; "open" opens it in every run, as a writer's open does, and
// holds no copy of its own beside the document's.
std::function<void()> job(const std::string& name, const char* path) {
  if (name == "open") {
    return [path] {
      auto document = document::Document::create(path);
      sink = document->info().words;
    };
  }
  std::function<void(const std::string&)> work = text_job(name);
  if (!work) return nullptr;
  return [work, text = read_whole(path)] { work(text); };
}

// Every Markdown file of the project's source tree, in path order, but for the builds, the
// front end's packages and hidden folders.
std::string own_markdown() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(KIMBET_SOURCE_ROOT); it != fs::end(it); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() &&
        (name == "build" || name == "node_modules" || name.starts_with("."))) {
      it.disable_recursion_pending();
    } else if (it->is_regular_file() && it->path().extension() == ".md") {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string out;
  for (const fs::path& file : files) out += bench::read_file(file) + "\n\n";
  return out;
}

int make(const std::string& kind, std::size_t bytes, const char* path) {
  std::string text;
  if (kind == "corpus") {
    text = bench::corpus(bytes);
  } else if (kind == "spec") {
    text = bench::repeated(bench::read_file(KIMBET_COMMONMARK_SPEC), bytes);
  } else if (kind == "own") {
    text = bench::repeated(own_markdown(), bytes);
  } else if (kind == "headings") {
    text = bench::headings(bytes);
  } else if (kind == "mixed") {
    text = bench::mixed_text(bytes);
  } else if (kind.starts_with("pathological:")) {
    const std::string name = kind.substr(std::strlen("pathological:"));
    for (const markdown::pathological::Input& input : markdown::pathological::inputs()) {
      if (input.name == name) text = input.make(bytes);
    }
    if (text.empty()) return std::fprintf(stderr, "no input %s\n", name.c_str()), 2;
  } else {
    return std::fprintf(stderr, "no kind %s\n", kind.c_str()), 2;
  }
  std::ofstream(path, std::ios::binary) << text;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "names") {
    for (const markdown::pathological::Input& input : markdown::pathological::inputs()) {
      std::printf("%s\n", input.name);
    }
    return 0;
  }
  if (argc == 5 && std::string(argv[1]) == "make") {
    return make(argv[2], std::stoul(argv[3]), argv[4]);
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_sides JOB FILE RUNS | names | make KIND BYTES FILE\n");
    return 2;
  }
  const std::function<void()> work = job(argv[1], argv[2]);
  if (!work) return std::fprintf(stderr, "job %s is not available\n", argv[1]), 3;
  work();
  if (std::atoi(argv[3]) == 0) return 0;
  std::vector<double> seconds;
  for (int run = std::max(1, std::atoi(argv[3])); run > 0; --run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("seconds %.9f\n", seconds[seconds.size() / 2]);
  return 0;
}
