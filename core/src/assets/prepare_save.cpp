/*
 * Walks the picture destinations in text order, stores each distinct one that resolves once, and
 * collects the edits that point the links at the copies. Files are written along the way, while
 * the document is only read. The ranges found are in bytes but the plan counts UTF-16 units, so
 * offsets are converted by a running count that depends on the ascending order of the map. A link
 * that does not resolve gives a warning; later failures end the plan.
 */
#include "assets/prepare_save.h"

#include <map>
#include <system_error>

#include "assets/destinations.h"
#include "assets/resolve.h"
#include "assets/store.h"
#include "filesystem/paths.h"
#include "filesystem/write.h"
#include "support/utf8.h"

namespace kimbet::assets {
namespace {

// The link as written between angle brackets, where a ">" would end it early.
std::string bracketed(std::string_view link) {
  // The brackets let a link hold spaces, which would end a bare destination, and resolve undoes
  // the percent forms when it decodes the link.
  std::string escaped;
  for (const char c : link) {
    if (c == '>') {
      escaped += "%3E";
    } else if (c == '<') {
      escaped += "%3C";
    } else {
      escaped += c;
    }
  }
  return "<" + escaped + ">";
}

// Puts a copy of the stored picture where the document finds `link` before it is saved.
Status place_untitled_copy(const std::filesystem::path& untitled, const std::string& link,
                           const std::filesystem::path& stored) {
  const std::filesystem::path copy = untitled / link;
  std::error_code failure;
  std::filesystem::create_directories(copy.parent_path(), failure);
  if (failure) return error::Error::from_io_error(failure);
  // symlink_status looks at the entry itself, so a link whose target is gone also counts as
  // present and is left alone.
  if (std::filesystem::exists(std::filesystem::symlink_status(copy, failure))) return {};
  return filesystem::copy_synced(stored, copy);
}

}  // namespace

Result<SavePlan> prepare_save(Engine& engine, const document::Document& document,
                              const std::filesystem::path& path) {
  if (!path.has_parent_path())
    return messages::Message("backend.invalid").label("subject", "backend.path");
  const std::filesystem::path folder = KIMBET_TRY(filesystem::canonical(path.parent_path()));
  SavePlan plan;
  plan.revision = document.revision;
  if (document.path && document.path->parent_path() == folder) return plan;

  const std::string text = document.text.to_string();
  const Destinations found = KIMBET_TRY(destinations(text));
  const std::filesystem::path untitled = untitled_folder(engine.data, document.id);
  std::map<std::string, std::string, std::less<>> carried;  // destination -> new link
  // UTF-16 offsets counted on from the previous destination's start, not from the top.
  std::size_t counted_bytes = 0;
  std::uint64_t counted_units = 0;
  // Counts only the stretch since the last call, so offsets must never go down: bytes -
  // counted_bytes would wrap.
  const auto units_at = [&](std::size_t bytes) {
    counted_units += support::utf8::utf16_length(
        std::string_view(text).substr(counted_bytes, bytes - counted_bytes));
    counted_bytes = bytes;
    return counted_units;
  };
  for (const auto& [range, destination] : found) {
    auto memo = carried.find(destination);
    if (memo == carried.end()) {
      const auto resolved = resolve(engine, document, destination);
      if (!resolved) {
        // Nothing is remembered for a failed destination, so one written twice is resolved and
        // reported twice.
        plan.warnings.push_back(resolved.error());
        continue;
      }
      const std::string bytes = KIMBET_TRY(read(*resolved));
      const ImageAsset stored =
          KIMBET_TRY(store(folder, support::utf8::path_text(resolved->filename()), bytes, false));
      KIMBET_TRY(place_untitled_copy(untitled, stored.src, folder / stored.src));
      memo = carried.emplace(destination, stored.src).first;
    }
    std::string replacement = bracketed(memo->second);
    const std::string_view written =
        std::string_view(text).substr(range.start, range.end - range.start);
    // Skipping here does not upset the running count, as the next call to units_at also counts the
    // stretch passed over.
    if (written == replacement) continue;
    // In "é ![](a.png)" the destination starts at byte 7 but at unit 6, as "é" is two bytes and
    // one unit; the change then spans units 6 to 11.
    const std::uint64_t from = units_at(range.start);
    plan.changes.push_back(
        {from, from + support::utf8::utf16_length(written), std::move(replacement)});
  }
  return plan;
}

}  // namespace kimbet::assets
