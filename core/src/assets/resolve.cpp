/*
 * Turns a picture link into a path by listing folders in order of preference and probing each for
 * the decoded link. data_url builds on resolve and loads the picture found. Nothing is cached, so
 * each call sees the current files and records.
 */
#include "assets/resolve.h"

#include <vector>

#include "assets/store.h"
#include "document/store.h"
#include "filesystem/read.h"
#include "filesystem/status.h"
#include "support/percent.h"
#include "support/utf8.h"

namespace kimbet::assets {
namespace {

bool regular_file(const std::filesystem::path& path) {
  return filesystem::regular_status_of(path).ok();
}

void add_parent(std::vector<std::filesystem::path>& folders,
                const std::optional<std::filesystem::path>& file) {
  // A bare file name adds no folder; an empty one would make the probe relative to the process's
  // working directory.
  if (file && file->has_parent_path()) folders.push_back(file->parent_path());
}

}  // namespace

Result<std::filesystem::path> resolve(Engine& engine, const document::Document& document,
                                      std::string_view link) {
  const std::string decoded = support::percent_decode(link);
  // Checked after decoding, because "%FF" is plain ASCII in the link but decodes to a byte that is
  // not UTF-8.
  if (!support::utf8::valid(decoded))
    return messages::Message("backend.invalid").label("subject", "backend.path");
  if (decoded.starts_with('/')) return std::filesystem::path(decoded);
  std::vector<std::filesystem::path> folders;
  add_parent(folders, document.path);
  folders.push_back(untitled_folder(engine.data, document.id));
  // Read before any folder is probed, so a database error fails the call even if the document's
  // own folder has the picture.
  for (const auto& record : KIMBET_TRY(document::store::recoveries(engine.database)))
    if (record.id == document.id) add_parent(folders, record.path);
  for (const auto& folder : folders)
    if (const auto candidate = folder / decoded; regular_file(candidate)) return candidate;
  return messages::Message("backend.imageMissing").value("path", std::string(link));
}

Result<std::string> data_url(Engine& engine, const document::Document& document,
                             std::string_view link) {
  const auto path = KIMBET_TRY(resolve(engine, document, link));
  return filesystem::image(std::nullopt, support::utf8::path_text(path));
}

}  // namespace kimbet::assets
