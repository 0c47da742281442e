/*
 * Carries out a site request: takes a snapshot of the document, resolves the site's folder, plans
 * the post and then writes the pictures and the post. Targets that exist are looked for before the
 * first folder is made, so a refusal leaves the site untouched. Pictures are placed before the
 * post, and the history is updated after both. An error on the way returns at once, without
 * undoing earlier steps.
 */
#include "publish/site/write.h"

#include <set>
#include <system_error>

#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "filesystem/paths.h"
#include "filesystem/read.h"
#include "filesystem/temporary.h"
#include "filesystem/write.h"
#include "publish/pipeline/snapshot.h"
#include "publish/recent/recent.h"
#include "publish/site/paths.h"
#include "script/script.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::site {
namespace {

// The bytes of the site's file at `path` when it holds a picture the post could copy there;
// none otherwise, so a larger file is never read whole to be compared.
std::optional<std::string> picture_in_site(const std::filesystem::path& path) {
  auto read = filesystem::picture_bytes(path);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// Makes the folder with its missing ancestors, and sweeps what killed writes left in it.
Status make_folders(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  // create_directories also returns false for a folder that is there already, so the error code is
  // what tells a failure.
  if (failure) return error::Error::from_io_error(failure);
  filesystem::sweep_temporaries(folder);
  return {};
}

// The site's folder, canonical.
Result<std::filesystem::path> site_folder(const std::filesystem::path& given) {
  const auto resolved = filesystem::canonical(given);
  if (!resolved)
    return messages::Message("backend.pathMissing").value("path", support::utf8::path_text(given));
  std::error_code failure;
  // A folder whose type cannot be read gives false here too, and is reported like a path that is
  // no folder.
  if (!std::filesystem::is_directory(*resolved, failure)) {
    return messages::Message("backend.pathMissing")
        .value("path", support::utf8::path_text(*resolved));
  }
  return *resolved;
}

// The front matter's title when it has one, else the first level-1 heading's text, else
// the slug.
std::string title_of(const document::Document& document, std::string_view slug) {
  if (auto field = script::field(document.text, "title")) {
    // A title of nothing but whitespace counts as absent; any other is returned as it is,
    // untrimmed.
    if (!support::unicode::trim(*field).empty()) return std::move(*field);
  }
  std::vector<messages::Message> notices;
  // A document that cannot be parsed is no failure here: the slug becomes the title, and the
  // notices are dropped.
  if (const auto nodes = conversion::model::parse(document.text.to_string(), notices)) {
    for (const auto& heading : conversion::model::headings(*nodes)) {
      if (heading.level != 1) continue;
      const std::string_view text = support::unicode::trim(heading.text);
      if (!text.empty()) return std::string(text);
      // The first level-1 heading decides. When its text is blank the search stops and the slug is
      // used, even if a later level-1 heading has text.
      break;
    }
  }
  return std::string(support::unicode::trim(slug));
}

}  // namespace

Result<Placed> place_pictures(const std::filesystem::path& folder,
                              const std::vector<Picture>& pictures) {
  Placed placed;
  std::set<std::filesystem::path> made;
  for (const Picture& picture : pictures) {
    const std::filesystem::path target = folder / picture.target;
    // insert reports true the first time a folder is seen, so ten pictures in one folder cause one
    // creation and one sweep.
    if (made.insert(target.parent_path()).second) KIMBET_TRY(make_folders(target.parent_path()));
    // The source is read anew, so a file that went away after the plan was made costs one picture
    // and not the whole post.
    const auto bytes = filesystem::picture_bytes(picture.source);
    if (!bytes) {
      placed.missing.push_back(picture.destination);
      continue;
    }
    std::error_code failure;
    // When the target exists but is not a readable picture within the limit, picture_in_site gives
    // none, which differs from any bytes, so the target is overwritten.
    if (!std::filesystem::exists(target, failure) || picture_in_site(target) != *bytes)
      KIMBET_TRY(filesystem::atomic_write(target, *bytes, false));
    ++placed.images;
  }
  return placed;
}

Result<SiteReply> write(Engine& engine, std::string_view window, const Options& options,
                        const SiteOptions& site) {
  const document::Document document =
      KIMBET_TRY(pipeline::snapshot(engine, window, options.id, options.revision));
  const std::filesystem::path folder = KIMBET_TRY(site_folder(site.folder));
  const Plan planned = KIMBET_TRY(plan(engine, document, site, title_of(document, site.slug)));

  // The post leads the list, and `existing` keeps the order, so a refusal names the post before
  // its pictures.
  std::vector<std::filesystem::path> entries = {planned.layout.post};
  for (const Picture& picture : planned.pictures) entries.push_back(picture.target);
  std::vector<std::string> taken = existing(folder, entries);
  if (!taken.empty() && !site.replace) return SiteExists{std::move(taken)};

  const std::filesystem::path post = folder / planned.layout.post;
  KIMBET_TRY(make_folders(post.parent_path()));
  // A copy that fails returns from here, before the post is written or an older one replaced.
  Placed placed = KIMBET_TRY(place_pictures(folder, planned.pictures));
  KIMBET_TRY(filesystem::atomic_write(post, planned.text, false));

  const std::int64_t now = engine.services.clock->unix_seconds();
  const std::string_view generator = generator_name(site.generator);
  // The post is written: a choice that cannot be stored is no reason to report a failure.
  (void)recent::remember_folder(engine.database, generator, folder, now);
  // The history row is keyed by the document's path, so a document without one has nothing to
  // store.
  if (document.path) {
    (void)recent::remember(engine.database, support::utf8::path_text(*document.path),
                           options.preset, generator, "embed", now);
  }

  SiteWritten written;
  written.images = placed.images;
  written.missing = planned.missing;
  // Two kinds of loss are joined: destinations the plan could not resolve to a picture, then
  // sources that could not be read when copying.
  written.missing.insert(written.missing.end(), placed.missing.begin(), placed.missing.end());
  written.path = post;
  // For Hugo the post is the whole folder, so the folder is shown, with a closing slash, instead
  // of the index file in it.
  written.shown = site.generator == SiteGenerator::Hugo
                      ? display_path(planned.layout.post.parent_path()) + "/"
                      : display_path(planned.layout.post);
  return written;
}

}  // namespace kimbet::publish::site
