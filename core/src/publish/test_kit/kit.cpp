/*
 * Writes the folder used to test pastes by hand. The fixture's text and picture go to disk first,
 * because the builds work on a document read back from there. Each ready preset of a supported
 * output is then built and its clipboard parts saved. The checklist comes last, as it describes
 * the presets that were built.
 */
#include "publish/test_kit/kit.h"

#include <array>
#include <string_view>
#include <system_error>

#include "document/document.h"
#include "error/messages.h"
#include "filesystem/folders.h"
#include "filesystem/paths.h"
#include "filesystem/write.h"
#include "publish/pipeline/build.h"
#include "publish/preset/preset.h"
#include "publish/test_kit/checklist.h"
#include "publish/test_kit/fixture.h"

namespace kimbet::publish::test_kit {
namespace {

namespace fs = std::filesystem;

error::Error path_missing(const fs::path& path) {
  return messages::Message("backend.pathMissing").value("path", path);
}

// Today in the computer's time zone, by the engine's clock.
std::tm today(Engine& engine) {
  const std::time_t now = engine.services.clock->unix_seconds();
  // localtime_r fills this local value, so the result does not depend on the shared buffer that
  // localtime uses.
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

// Writes one kit file through the safe writer and notes its name.
Status put(Kit& kit, std::string name, std::string_view bytes) {
  KIMBET_TRY(filesystem::atomic_write(kit.folder / name, bytes, false));
  // Reached after the write has succeeded, so a file that failed is not listed.
  kit.files.push_back(std::move(name));
  return {};
}

}  // namespace

std::string folder_name(const std::tm& day) {
  // Eight digits and the closing null take 9 of the 16 characters.
  std::array<char, 16> date{};
  std::strftime(date.data(), date.size(), "%Y%m%d", &day);
  return "kimbet-paste-test-" + std::string(date.data());
}

Result<Kit> write(Engine& engine, const Options& options, const fs::path& folder) {
  auto resolved = filesystem::canonical(folder);
  if (!resolved) return path_missing(folder);
  std::error_code failed;
  if (!fs::is_directory(*resolved, failed)) return path_missing(*resolved);

  Kit kit;
  // The path that comes back is kept, not the one asked for, since a name already taken yields a
  // numbered folder.
  kit.folder = KIMBET_TRY(filesystem::create_directory(*resolved / folder_name(today(engine))));
  KIMBET_TRY(put(kit, "matrix.md", fixture_text()));
  const std::string picture = KIMBET_TRY(fixture_picture());
  KIMBET_TRY(put(kit, "matrix.png", picture));
  // The picture is in place by now, so the builds can find it beside the document.
  const document::Document fixture =
      KIMBET_TRY(document::Document::create(kit.folder / "matrix.md"));

  std::vector<const preset::Preset*> built;
  for (const preset::Preset& preset : preset::PRESETS) {
    const bool html = preset.output == preset::Output::Html;
    if (!preset.ready || (!html && preset.output != preset::Output::Markdown)) continue;
    const pipeline::Published published =
        KIMBET_TRY(pipeline::build_with(engine, fixture, options, preset));
    if (html) {
      KIMBET_TRY(
          put(kit, preset.id + ".html", std::string(pipeline::kCharsetMeta) + published.body));
    }
    KIMBET_TRY(put(kit, preset.id + ".txt", published.text));
    // `preset` is a reference into PRESETS, so this pointer stays valid after the loop, when the
    // checklist reads it.
    built.push_back(&preset);
  }
  KIMBET_TRY(put(kit, "CHECKLIST.md", checklist(built)));
  return kit;
}

}  // namespace kimbet::publish::test_kit
