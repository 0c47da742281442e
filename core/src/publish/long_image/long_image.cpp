/*
 * Turns a document into PNG pages and, on request, writes them into a folder. preview() and save()
 * both take a snapshot and go through pages(), which checks the options, renders the document,
 * swaps picture placeholders for data URLs, wraps the body into one self-contained HTML page and
 * has it drawn. That finished HTML is part of the cache key, so embedding must come before the
 * lookup, and a cache hit still costs a render. One mutex guards the cached entry; its pages are
 * const and reference-counted, so a reply stays valid after the entry is replaced.
 */
#include "publish/long_image/long_image.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "conversion/text/escape.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "filesystem/temporary.h"
#include "filesystem/write.h"
#include "publish/long_image/names.h"
#include "publish/pipeline/build.h"
#include "publish/pipeline/snapshot.h"
#include "publish/recent/recent.h"
#include "support/sha256.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::long_image {
namespace {

constexpr std::array<std::uint32_t, 3> kWidths = {750, 1080, 1242};
constexpr std::size_t kMostWatermark = 40;  // characters
constexpr std::uint64_t kMostPictureBytes = 8'388'608;

// The last drawing: its key and its pages, shared with the replies that carry them.
struct Drawn {
  std::uint64_t key = 0;
  std::shared_ptr<const std::vector<Page>> pages;
};

// Guards the entry cache() returns, which may be read or replaced only while this is held. Both
// statics are built on first use.
std::mutex& cache_lock() {
  static std::mutex lock;
  return lock;
}

Drawn& cache() {
  static Drawn drawn;
  return drawn;
}

Status check(const LongOptions& options) {
  const bool width = std::find(kWidths.begin(), kWidths.end(), options.width) != kWidths.end();
  if (!width || (options.scale != 2 && options.scale != 3))
    return messages::Message("backend.invalid").label("subject", "ui.publishLongImage");
  return {};
}

// Trimmed of white space, then its first 40 characters.
std::string cut_watermark(std::string_view text) {
  const std::string_view trimmed = support::unicode::trim(text);
  std::size_t at = 0;
  // next() moves `at` past one whole character, so the cut never falls inside a UTF-8 sequence. A
  // shorter text ends the loop early and is kept whole.
  for (std::size_t taken = 0; at < trimmed.size() && taken < kMostWatermark; ++taken)
    support::utf8::next(trimmed, at);
  return std::string(trimmed.substr(0, at));
}

// Narrows ready_preset() to destinations whose output is an image; the pipeline's own build
// returns early for those, without a body.
Result<const preset::Preset*> image_preset(std::string_view id) {
  const preset::Preset* preset = KIMBET_TRY(pipeline::ready_preset(id));
  if (preset->output != preset::Output::Image)
    return messages::Message("backend.invalid").label("subject", "ui.publishTitle");
  return preset;
}

// The picture as a data URL, or empty when it cannot be embedded.
std::string data_url(const render::ImageRef& ref) {
  if (!ref.mime) return {};
  if (ref.data) return *ref.data;
  // Data already at hand was returned above, so only a local file gets here. The recorded size is
  // tested before the read: 8,388,608 bytes still pass, one more does not.
  if (!ref.path || ref.bytes > kMostPictureBytes) return {};
  auto read = filesystem::image(std::nullopt, support::utf8::path_text(*ref.path));
  return read ? std::move(*read) : std::string();
}

// The body with every quoted placeholder of a picture replaced by its data URL, quoted,
// in one pass; the pictures that cannot be embedded are lost.
std::string embedded(const render::Rendered& page, Losses& losses) {
  std::unordered_map<std::string_view, std::string> urls;
  for (const render::ImageRef& ref : page.images) {
    // An empty URL is entered as well, so a lost picture's placeholder becomes "" in the page
    // instead of staying there as an address. The map's keys are views into page.images, which
    // outlives it.
    std::string url = data_url(ref);
    if (url.empty()) losses.add(LossKind::ImagesMissing, ref.src);
    urls.try_emplace(ref.placeholder, std::move(url));
  }
  const std::string_view body = page.body;
  std::string out;
  out.reserve(body.size());
  // The opening quote is part of the search, so the prefix standing in running text without a
  // quote before it is left alone.
  const std::string opening = std::string("\"") + std::string(render::kImagePrefix);
  std::size_t from = 0;
  for (std::size_t at; (at = body.find(opening, from)) != std::string_view::npos;) {
    const std::size_t closing = body.find('"', at + 1);
    if (closing == std::string_view::npos) break;
    const auto found = urls.find(body.substr(at + 1, closing - at - 1));
    // An unknown placeholder is copied without its closing quote and the search resumes at that
    // quote, since it may itself be the opening quote of the next match.
    if (found == urls.end()) {
      out.append(body.substr(from, closing - from));
      from = closing;
      continue;
    }
    out.append(body.substr(from, at - from));
    out += '"';
    conversion::text::escape(found->second, out);
    out += '"';
    from = closing + 1;
  }
  out.append(body.substr(from));
  return out;
}

// Takes the first 8 bytes of a SHA-256 over the page and the options. Each option that changes the
// drawing must be fed in here, or a changed choice would be answered with the old pages. The line
// break ends the width, so its digits cannot run into a watermark that starts with digits: 750 and
// "1" give "750\n1". Host byte order is enough, because the key never leaves the process.
std::uint64_t key_of(std::string_view page, const LongOptions& options) {
  support::Sha256 digest;
  digest.update(page);
  std::string choices;
  choices += static_cast<char>(options.ratio);
  choices += static_cast<char>(options.breaks);
  choices += static_cast<char>(options.scale);
  choices += options.page_numbers ? '1' : '0';
  choices += std::to_string(options.width) + "\n" + options.watermark;
  digest.update(choices);
  const std::string bytes = digest.finish();
  std::uint64_t key = 0;
  std::memcpy(&key, bytes.data(), sizeof key);
  return key;
}

Result<std::shared_ptr<const std::vector<Page>>> drawn_pages(Engine& engine, std::string_view page,
                                                             const LongOptions& options) {
  const std::uint64_t key = key_of(page, options);
  {
    std::lock_guard held(cache_lock());
    // The test for null pages tells an empty cache from a drawing, as the key of an empty entry is
    // 0, which a digest could also give.
    if (cache().pages && cache().key == key) return cache().pages;
  }
  // Two threads that miss at the same time both draw, and the last to finish stays in the cache. A
  // failed drawing returns before the entry is touched, so the previous one is kept.
  const auto backend = engine.services.capture->get();
  auto pages = std::make_shared<const std::vector<Page>>(KIMBET_TRY(draw(*backend, page, options)));
  std::lock_guard held(cache_lock());
  cache() = {key, pages};
  return pages;
}

Result<std::filesystem::path> existing_folder(const std::filesystem::path& folder) {
  const auto missing = [&] {
    return messages::Message("backend.pathMissing").value("path", support::utf8::path_text(folder));
  };
  auto real = filesystem::canonical(folder);
  if (!real) return missing();
  // With an error code passed, is_directory() does not throw but gives false, so a folder that
  // cannot be examined is reported as missing too.
  std::error_code failure;
  if (!std::filesystem::is_directory(*real, failure)) return missing();
  return std::move(*real);
}

}  // namespace

std::string page_html(const render::Rendered& page, std::string_view body,
                      std::string_view math_style) {
  std::string out = "<!doctype html><html lang=\"";
  conversion::text::escape(page.lang, out);
  // The policy blocks scripts and each load except data: pictures and fonts, which is why the
  // pictures have to be embedded beforehand.
  out +=
      "\"><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src "
      "data:\"><style>";
  out += page.stylesheet;
  // A "</" in the sheet could close the style element early and spill the rest into the page as
  // markup.
  if (math_style.find("</") == std::string_view::npos) out += math_style;
  // This second sheet follows the rendered one, so its article rules win where specificity is
  // equal.
  out +=
      "</style><style>article{max-width:none;margin:0;padding:0 24px}"
      "article>:first-child{margin-top:0}article>:last-child{margin-bottom:0}</style></head>"
      "<body><article";
  if (!page.heading_rules) out += " data-heading-rules=\"off\"";
  out += ">";
  out += body;
  out += "</article></body></html>";
  return out;
}

Result<LongImage> pages(Engine& engine, const document::Document& document, const Options& options,
                        LongOptions long_options) {
  KIMBET_TRY(check(long_options));
  // Cut before the key is made, so watermarks that differ only in outer white space or past the
  // 40th character share one drawing.
  long_options.watermark = cut_watermark(long_options.watermark);
  const preset::Preset* preset = KIMBET_TRY(image_preset(options.preset));
  const render::Rendered page =
      KIMBET_TRY(render::render(engine, document, pipeline::render_input(options, *preset)));
  LongImage out;
  const std::string html = page_html(page, embedded(page, out.losses), options.math_style);
  out.pages = KIMBET_TRY(drawn_pages(engine, html, long_options));
  return out;
}

Result<LongImage> preview(Engine& engine, std::string_view window, const Options& options,
                          const LongOptions& long_options) {
  const document::Document document =
      KIMBET_TRY(pipeline::snapshot(engine, window, options.id, options.revision));
  return pages(engine, document, options, long_options);
}

Result<LongImageSaved> save(Engine& engine, std::string_view window, const Options& options,
                            const LongOptions& long_options, const std::filesystem::path& folder) {
  const document::Document document =
      KIMBET_TRY(pipeline::snapshot(engine, window, options.id, options.revision));
  const std::filesystem::path real = KIMBET_TRY(existing_folder(folder));
  const LongImage image = KIMBET_TRY(pages(engine, document, options, long_options));
  LongImageSaved out;
  filesystem::sweep_temporaries(real);
  // The names are chosen after the drawing, close to the write. One taken in between makes
  // write_new_set() give false, which becomes EEXIST below.
  out.paths = file_names(real, base_name(document), image.pages->size());
  std::vector<filesystem::NewFile> files;
  files.reserve(out.paths.size());
  for (std::size_t i = 0; i < out.paths.size(); ++i)
    files.push_back({out.paths[i], (*image.pages)[i].png});
  // All the pages or none: a save cut short leaves no part of the set under its names.
  if (!KIMBET_TRY(filesystem::write_new_set(files))) return error::Error::from_errno(EEXIST);
  // Reached only once the files are in place, so a failed save leaves the remembered choice as it
  // was. "embed" is fixed, because the pictures travel inside the page here whatever strategy the
  // options ask for.
  if (document.path) {
    (void)recent::remember(engine.database, support::utf8::path_text(*document.path),
                           options.preset, options.theme, "embed",
                           engine.services.clock->unix_seconds());
  }
  return out;
}

}  // namespace kimbet::publish::long_image
