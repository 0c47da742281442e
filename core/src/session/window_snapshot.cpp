/*
 * Turns window snapshots into JSON and back, and checks their limits. Field tables tie members to
 * their JSON names and say which may be absent; reading and writing both go through them.
 * `deserialize` reads with the request rules and `from_json` with the stored ones, over the same
 * shapes. Neither calls `validate`, so the ranges of a decoded snapshot are a separate check.
 */
#include "session/window_snapshot.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "config/enums.h"
#include "json/reader.h"
#include "json/record.h"
#include "support/utf8.h"

namespace kimbet::session {
namespace {

using namespace json;

constexpr Presence kDefaulted = Presence::Defaulted;

// Every field of a location may be absent; an array may stop anywhere.
constexpr Field kLocationFields[] = {
    field<&EditorLocation::source_anchor, U64>("sourceAnchor", kDefaulted),
    field<&EditorLocation::source_head, U64>("sourceHead", kDefaulted),
    field<&EditorLocation::writing_anchor, U64>("writingAnchor", kDefaulted),
    field<&EditorLocation::writing_head, U64>("writingHead", kDefaulted),
    field<&EditorLocation::source_scroll, Float>("sourceScroll", kDefaulted),
    field<&EditorLocation::writing_scroll, Float>("writingScroll", kDefaulted),
    field<&EditorLocation::offset, U64>("offset", kDefaulted),
};
constexpr Shape kLocation = {"struct EditorLocation", kLocationFields};

// "key", "name", "mode" and "location" are required; the array form needs six elements.
constexpr Field kTabFields[] = {
    field<&TabSnapshot::key, String>("key"),
    field<&TabSnapshot::path, json::Optional<Path>>("path", Presence::Optional),
    field<&TabSnapshot::recovery_id, json::Optional<String>>("recoveryId", Presence::Optional),
    field<&TabSnapshot::name, String>("name"),
    field<&TabSnapshot::mode, config::Spelled<config::EditorMode>>("mode"),
    field<&TabSnapshot::location, Nested<EditorLocation, kLocation>>("location"),
    field<&TabSnapshot::read_only, Boolean>("readOnly", kDefaulted, Written::UnlessEmpty),
};
// Array elements follow the table's order: `location` is the sixth entry, which is why six
// elements are needed, and `readOnly` after it may be left off. Moving an entry changes what an
// array means.
constexpr Shape kTab = {"struct TabSnapshot", kTabFields};
using Tabs = List<Nested<TabSnapshot, kTab>>;

// Every field of a window may be absent; an array may stop anywhere.
constexpr Field kWindowFields[] = {
    field<&WindowSnapshot::id, String>("id", kDefaulted),
    field<&WindowSnapshot::workspace, json::Optional<Path>>("workspace", kDefaulted),
    field<&WindowSnapshot::tabs, Tabs>("tabs", kDefaulted),
    field<&WindowSnapshot::active, String>("active", kDefaulted),
    field<&WindowSnapshot::width, Float>("width", kDefaulted),
    field<&WindowSnapshot::height, Float>("height", kDefaulted),
    field<&WindowSnapshot::x, json::Optional<Float>>("x", kDefaulted),
    field<&WindowSnapshot::y, json::Optional<Float>>("y", kDefaulted),
};

// A missing path passes, as there is nothing to encode.
bool utf8_path(const std::optional<std::filesystem::path>& path) {
  return !path || support::utf8::valid(path->string());
}

// The subject is itself a message key, such as "ui.restoreSession", not display text.
error::Error invalid(std::string subject) {
  return messages::Message("backend.invalid").label("subject", std::move(subject));
}

}  // namespace

const Shape kWindowSnapshotShape = {"struct WindowSnapshot", kWindowFields};

Result<EditorLocation> EditorLocation::deserialize(const Value& value) {
  return read<EditorLocation>(kRequest, kLocation, value);
}

Result<EditorLocation> EditorLocation::from_json(const Value& value) {
  return read<EditorLocation>(kStored, kLocation, value);
}

Result<std::vector<TabSnapshot>> TabSnapshot::deserialize(const Value& value) {
  // Elements are read into a local list, so a bad one fails the call and no partial list gets out.
  std::vector<TabSnapshot> tabs;
  KIMBET_TRY(Tabs::read(kRequest, value, tabs));
  return tabs;
}

Result<std::vector<TabSnapshot>> TabSnapshot::from_json(const Value& value) {
  std::vector<TabSnapshot> tabs;
  KIMBET_TRY(Tabs::read(kStored, value, tabs));
  return tabs;
}

Result<WindowSnapshot> WindowSnapshot::deserialize(const Value& value) {
  return read<WindowSnapshot>(kRequest, kWindowSnapshotShape, value);
}

Result<WindowSnapshot> WindowSnapshot::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(json::parse(text));
  return read<WindowSnapshot>(kStored, kWindowSnapshotShape, value);
}

Result<std::string> WindowSnapshot::to_json() const {
  // JSON text is Unicode, while a path on some systems may hold arbitrary bytes, so the workspace
  // and each tab's path are checked before anything is written.
  const bool readable = utf8_path(workspace) &&
                        std::all_of(tabs.begin(), tabs.end(),
                                    [](const TabSnapshot& tab) { return utf8_path(tab.path); });
  if (!readable) {
    return error::Error::from_json_error("path contains invalid UTF-8 characters", 0, 0);
  }
  return write(kWindowSnapshotShape, *this, Form::Stored);
}

Status WindowSnapshot::validate() const {
  // A missing position passes and so does a negative one; NaN and the infinities are refused.
  if ((x && !std::isfinite(*x)) || (y && !std::isfinite(*y))) return invalid("backend.window");
  // Comparisons written so that NaN fails them.
  const bool fits = tabs.size() <= 1000 && height >= 320.0 && height <= 20000.0 && width >= 420.0 &&
                    width <= 20000.0;
  // The limits are inclusive: 420 wide by 320 high with 1,000 tabs passes, a width of 419.5 does
  // not.
  if (!fits) return invalid("ui.restoreSession");
  // The views point into the keys of `tabs`, which stays unchanged while the set lives.
  std::unordered_set<std::string_view> keys;
  for (const TabSnapshot& tab : tabs) {
    // `insert` answers false in `second` for a key already seen, so a second tab with key "a" is
    // refused. Lengths are in bytes: 43 three-byte characters make 129 and exceed the key limit.
    // Scroll values must be finite because JSON has no number for NaN or infinity.
    const bool ok = keys.insert(tab.key).second && tab.key.size() <= 128 &&
                    tab.name.size() <= 4096 && std::isfinite(tab.location.source_scroll) &&
                    std::isfinite(tab.location.writing_scroll);
    if (!ok) return invalid("ui.restoreSession");
  }
  return {};
}

}  // namespace kimbet::session
