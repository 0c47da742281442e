/*
 * Copies the built-in preset table into plain summaries and adds the remembered choice and folders
 * from the database.
 */
#include "publish/pipeline/presets.h"

#include "publish/pipeline/snapshot.h"

namespace kimbet::publish::pipeline {

Result<PresetList> presets(Engine& engine, std::string_view window,
                           const std::optional<std::string>& id) {
  std::optional<std::filesystem::path> path;
  // Of the snapshot just the path is kept; a document without one leaves this empty, as a call
  // without an id does.
  if (id) path = KIMBET_TRY(snapshot(engine, window, *id, std::nullopt)).path;
  PresetList out;
  for (const preset::Preset& preset : preset::PRESETS) {
    out.presets.push_back({preset.id, preset.image_allowed, preset.image_default, preset.name_key,
                           preset.output, preset.ready, preset.themes, preset.preview.width});
  }
  out.last = KIMBET_TRY(recent::last(engine.database, path));
  out.folders = KIMBET_TRY(recent::folders(engine.database));
  return out;
}

}  // namespace kimbet::publish::pipeline
