#pragma once
// The destinations the publish dialog offers, with the writer's remembered choices.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "error/result.h"
#include "publish/preset/preset.h"
#include "publish/recent/recent.h"

namespace kimbet::publish::pipeline {

// What the dialog shows of one preset.
struct PresetSummary {
  std::string id;
  std::vector<preset::Strategy> image_allowed;
  preset::Strategy image_default = preset::Strategy::Embed;
  std::string name_key;
  preset::Output output = preset::Output::Html;
  bool ready = true;
  std::vector<std::string> themes;
  std::uint32_t width = 0;  // preview.width
  bool operator==(const PresetSummary&) const = default;
};

struct PresetList {
  std::map<std::string, std::string> folders;  // site generator -> folder last written
  std::optional<recent::Recent> last;
  std::vector<PresetSummary> presets;  // every built-in preset, in their order
  bool operator==(const PresetList&) const = default;
};

// The built-in presets, the choice remembered for the document `id` (else the latest of any
// document, else none) and the site folders. With an id, the document's snapshot decides
// its path first and fails as the snapshot fails (no revision check); without one, there is
// no ownership check. Database failures are returned.
Result<PresetList> presets(Engine& engine, std::string_view window,
                           const std::optional<std::string>& id);

}  // namespace kimbet::publish::pipeline
