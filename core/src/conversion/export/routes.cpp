#include "conversion/export/routes.h"

#include <cmath>
#include <string>
#include <utility>

#include "assets/resolve.h"
#include "config/store.h"
#include "conversion/html/page.h"
#include "conversion/html/passes.h"
#include "conversion/hwpx/hwpx.h"
#include "conversion/jobs/output.h"
#include "conversion/jobs/typeset.h"
#include "conversion/languages/languages.h"
#include "conversion/templates/catalogue.h"
#include "conversion/word/word.h"
#include "filesystem/write.h"
#include "platform/capture/stitch.h"
#include "script/script.h"
#include "support/utf8.h"

namespace kimbet::conversion::export_routes {
namespace {

using jobs::Job;
using model::Node;

constexpr double kMarginLeast = 5.0;  // millimetres
constexpr double kMarginMost = 50.0;
// A PNG export is the page 800 CSS pixels wide, two pixels to the CSS pixel.
constexpr std::uint32_t kPngWidth = 800;
constexpr float kPngScale = 2.0F;
constexpr std::string_view kPngBody =
    "<style>article{max-width:none;margin:0;padding:32px}</style><body>";

// What a route works with besides the typeset document.
struct Route {
  Engine& engine;
  Job& job;
  const ExportOptions& options;
  const document::Document& snapshot;
  std::vector<messages::Message>& warnings;
};

double points(double millimetres) {
  return millimetres * 72.0 / 25.4;
}

bool is_data_picture(std::string_view link) {
  return link.size() >= 11 && link.starts_with("data:image/");
}

// Calls `visit` with every picture of the document, depth first, until one fails.
template <class Visit>
Status each_picture(std::vector<Node>& nodes, Visit& visit) {
  for (Node& node : nodes) {
    if (node.kind() == model::Kind::Image) KIMBET_TRY(visit(node));
    if (node.is_container()) KIMBET_TRY(each_picture(node.children(), visit));
  }
  return {};
}

// The pictures of the document by their links, as data URLs inside the document for the
// formats a web view draws. A picture that cannot be used is left out with a warning that
// names it by its text (its link emptied where a web view would try it).
Status collect_pictures(const Route& route, std::vector<Node>& nodes, word::Images& pictures) {
  const bool inline_urls =
      route.options.format == ExportFormat::Pdf || route.options.format == ExportFormat::Png;
  auto visit = [&](Node& picture) -> Status {
    std::string& link = picture.link().destination;
    KIMBET_TRY(route.job.stage("backend.collectingImages"));
    auto used = [&]() -> Result<std::pair<std::string, std::string>> {
      std::string url = is_data_picture(link)
                            ? link
                            : KIMBET_TRY(assets::data_url(route.engine, route.snapshot, link));
      std::string bytes = KIMBET_TRY(jobs::data_url_bytes(url));
      return std::pair{std::move(url), std::move(bytes)};
    }();
    if (!used.ok()) {
      route.warnings.push_back(messages::Message("backend.exportImage")
                                   .value("alt", model::plain(picture.children()))
                                   .details(std::move(used).error()));
      if (inline_urls) link.clear();
      return {};
    }
    pictures.insert_or_assign(link, std::move(used->second));
    if (inline_urls) link = std::move(used->first);
    return {};
  };
  return each_picture(nodes, visit);
}

// For printing: every picture inside the page as a data URL, or empty when it cannot be had.
Status inline_pictures(const Route& route, std::vector<Node>& nodes) {
  auto visit = [&](Node& picture) -> Status {
    std::string& link = picture.link().destination;
    KIMBET_TRY(route.job.stage("backend.collectingImages"));
    if (is_data_picture(link)) return {};
    auto url = assets::data_url(route.engine, route.snapshot, link);
    link = url.ok() ? std::move(*url) : std::string();
    return {};
  };
  return each_picture(nodes, visit);
}

std::string_view picture_extension(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpg";
  if (bytes.starts_with("GIF")) return "gif";
  if (bytes.starts_with("RIFF")) return "webp";
  return "png";
}

// Writes each collected picture into `folder` as "image-{n}.{extension}", n counting every
// picture met (the same link twice is written twice), and links it as "{name}/{file}"; a
// picture that was not collected gets an empty link.
Status write_resources(const word::Images& pictures, const std::filesystem::path& folder,
                       std::string_view name, std::vector<Node>& nodes) {
  std::size_t counter = 0;
  auto visit = [&](Node& picture) -> Status {
    std::string& link = picture.link().destination;
    const auto found = pictures.find(link);
    if (found == pictures.end()) {
      link.clear();
      return {};
    }
    const std::string file =
        "image-" + std::to_string(++counter) + "." + std::string(picture_extension(found->second));
    KIMBET_TRY(filesystem::write_new(folder / file, found->second));
    link = std::string(name) + "/" + file;
    return {};
  };
  return each_picture(nodes, visit);
}

std::string extra_style(const ExportOptions& options) {
  return options.fonts + options.math_style;
}

bool vertical(const ExportOptions& options) {
  if (!options.vertical) return false;
  if (options.format != ExportFormat::Html && options.format != ExportFormat::Pdf) return false;
  const auto rules = languages::rules(options.lang);
  return rules && rules->vertical;
}

std::string page_of(const ExportOptions& options, const std::vector<Node>& nodes) {
  std::string page = html::page_with(nodes, options.palette, options.spacing, options.heading_rules,
                                     extra_style(options), options.lang);
  if (vertical(options)) {
    constexpr std::string_view kRoot = "<html ";
    if (const std::size_t at = page.find(kRoot); at != std::string::npos)
      page.insert(at + kRoot.size(), "data-vertical ");
  }
  return page;
}

auto previewer(Engine& engine) {
  return [&engine](const std::filesystem::path& pdf) { return engine.services.pdf->preview(pdf); };
}

// The page's finishing passes with what the front end drew, after the pictures were
// collected: the notes become one block of markup, where no picture would be found.
void finish_page(const ExportOptions& options, std::vector<Node>& nodes) {
  html::apply_highlight(nodes, options.highlight);
  html::apply_math(nodes, options.math);
  html::apply_alerts(nodes, options.alerts);
  html::apply_footnotes(nodes, options.notes);
}

Status print(const Route& route, std::vector<Node>& nodes) {
  const ExportOptions& options = route.options;
  html::apply_math(nodes, options.math);
  html::apply_alerts(nodes, options.alerts);
  KIMBET_TRY(route.job.stage("backend.collectingImages"));
  KIMBET_TRY(inline_pictures(route, nodes));
  html::apply_highlight(nodes, options.highlight);
  html::apply_footnotes(nodes, options.notes);
  KIMBET_TRY(route.job.stage("backend.generating"));
  const std::string page = html::print_page(nodes, options.spacing, options.heading_rules,
                                            extra_style(options), options.lang);
  return route.engine.services.pdf->print_panel(page, points(options.margin_mm),
                                                route.job.stopping());
}

// The output target, then the pictures: what every route to a file begins with.
Result<jobs::Target> target_and_pictures(const Route& route, std::vector<Node>& nodes,
                                         word::Images& pictures) {
  jobs::Target target = KIMBET_TRY(
      jobs::output_target(route.options.path, route.options.format, route.snapshot.path));
  KIMBET_TRY(route.job.stage("backend.collectingImages"));
  KIMBET_TRY(collect_pictures(route, nodes, pictures));
  KIMBET_TRY(route.job.stage("backend.generating"));
  return target;
}

// Each picture the export holds no bytes of becomes its text in brackets, named by `word`
// (the interface language's word for a picture, which the page sends).
void name_missing_pictures(std::vector<Node>& nodes, const word::Images& pictures,
                           std::string_view word) {
  for (Node& node : nodes) {
    if (node.kind() == model::Kind::Image && !pictures.contains(node.link().destination)) {
      const std::string alt = model::plain(node.children());
      node = Node::text("[" + std::string(word) + (alt.empty() ? "" : ": " + alt) + "]");
    } else if (node.is_container()) {
      name_missing_pictures(node.children(), pictures, word);
    }
  }
}

// A word processor's file: DOCX lists the notes at the end before the pictures are
// collected, HWPX places them itself.
Status word_file(const Route& route, std::vector<Node>& nodes, const templates::Template* chosen) {
  const ExportOptions& options = route.options;
  const bool docx = options.format == ExportFormat::Docx;
  if (docx) word::notes(nodes, options.notes);
  word::Images pictures;
  jobs::Target target = KIMBET_TRY(target_and_pictures(route, nodes, pictures));
  jobs::Output output = KIMBET_TRY(jobs::Output::create(target));
  word::title_alerts(nodes, options.alerts);
  name_missing_pictures(nodes, pictures, options.picture);
  const std::optional<std::string> date = script::field(route.snapshot.text, "date");
  const templates::Look look = templates::Look::create(options.lang, chosen, date);
  KIMBET_TRY(output.write(
      docx ? KIMBET_TRY(word::write(nodes, pictures, look, route.warnings))
           : KIMBET_TRY(hwpx::write(std::move(nodes), pictures, look, options.lang, options.notes,
                                    route.warnings, route.job.stopping()))));
  return output.commit(route.job, target, std::nullopt, {}, previewer(route.engine));
}

Status drawn_file(const Route& route, std::vector<Node>& nodes) {
  const ExportOptions& options = route.options;
  word::Images pictures;
  jobs::Target target = KIMBET_TRY(target_and_pictures(route, nodes, pictures));
  jobs::Output output = KIMBET_TRY(jobs::Output::create(target));
  finish_page(options, nodes);
  std::string page = page_of(options, nodes);
  if (options.format == ExportFormat::Pdf) {
    const platform::pdf::PageOptions choices{
        options.pages.page_numbers, options.pages.break_before_h1, options.pages.bookmarks};
    KIMBET_TRY(route.engine.services.pdf->print(page, output.writer_path(), options.letter, choices,
                                                points(options.margin_mm), route.job.stopping()));
  } else {
    if (const std::size_t body = page.find("<body>"); body != std::string::npos)
      page.replace(body, std::string_view("<body>").size(), kPngBody);
    const auto backend = route.engine.services.capture->get();
    KIMBET_TRY(output.write(KIMBET_TRY(
        platform::capture::long_png(*backend, page, kPngWidth, kPngScale, route.job.stopping()))));
  }
  return output.commit(route.job, target, std::nullopt, {}, previewer(route.engine));
}

// The page and, when it has pictures, their folder beside it, in place of the folder of the
// page's last export (none is made for a page without pictures, and the last one goes).
Status html_file(const Route& route, std::vector<Node>& nodes) {
  word::Images pictures;
  jobs::Target target = KIMBET_TRY(target_and_pictures(route, nodes, pictures));
  jobs::Output output = KIMBET_TRY(jobs::Output::create(target));
  const std::string name = jobs::resources_name(target);
  std::optional<jobs::Folder> resources;
  // Readable as a web page's folder is, once it is in place.
  if (!pictures.empty())
    resources = KIMBET_TRY(jobs::Folder::create(target.path.parent_path(), 0777));
  KIMBET_TRY(write_resources(pictures, resources ? resources->path() : std::filesystem::path(),
                             name, nodes));
  finish_page(route.options, nodes);
  KIMBET_TRY(output.write(page_of(route.options, nodes)));
  return output.commit(route.job, target, std::move(resources), name, previewer(route.engine));
}

}  // namespace

Status run(Engine& engine, Job& job, const ExportOptions& options,
           const document::Document& snapshot, std::vector<messages::Message>& warnings) {
  KIMBET_TRY(job.stage("backend.parsing"));
  if (!std::isfinite(options.margin_mm) || options.margin_mm < kMarginLeast ||
      options.margin_mm > kMarginMost)
    return messages::Message("backend.marginRange");
  const bool word_processor =
      options.format == ExportFormat::Docx || options.format == ExportFormat::Hwpx;
  const templates::Template* chosen = nullptr;
  if (word_processor && options.template_id && *options.template_id != "default") {
    chosen = templates::find(*options.template_id);
    if (!chosen) return messages::Message("backend.invalid").label("subject", "ui.exportTemplate");
  }
  const jobs::ThaiSegmentation thai = [&engine]() -> Result<bool> {
    return KIMBET_TRY(config::store::settings(engine.database)).thai_segmentation;
  };
  // The page's finishing passes come after the pictures, by route.
  jobs::TypesetOptions typesetting = jobs::export_typesetting(options);
  typesetting.page.reset();
  std::vector<Node> nodes =
      KIMBET_TRY(jobs::typeset_model(thai, snapshot.text.to_string(), typesetting, warnings));

  const Route route{engine, job, options, snapshot, warnings};
  switch (options.format) {
    case ExportFormat::Print:
      return print(route, nodes);
    case ExportFormat::Docx:
    case ExportFormat::Hwpx:
      return word_file(route, nodes, chosen);
    case ExportFormat::Pdf:
    case ExportFormat::Png:
      return drawn_file(route, nodes);
    case ExportFormat::Html:
      return html_file(route, nodes);
  }
  return {};
}

}  // namespace kimbet::conversion::export_routes
