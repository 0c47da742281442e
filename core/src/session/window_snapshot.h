#pragma once
// What a document window keeps of itself so that its windows and tabs come back at the next
// start: the window's label and geometry, its workspace folder, and for each tab the
// document it shows, its editor view, caret, selection and scroll.
//
// Two JSON forms share one set of decoding rules: the request form (the "snapshot" of a
// saveWindow request, decoded from the request's value tree) and the stored form (the
// compact text kept in the database's window_sessions rows). Decoders do not validate;
// callers run `validate` before a snapshot is stored or used to build a window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/enums.h"
#include "error/result.h"
#include "json/record.h"

namespace kimbet::session {

// Where the caret, the selection and the scroll of a tab stood. Positions are the front
// end's own; the core keeps them unchanged.
struct EditorLocation {
  std::uint64_t source_anchor = 0;   // "sourceAnchor"
  std::uint64_t source_head = 0;     // "sourceHead"
  std::uint64_t writing_anchor = 0;  // "writingAnchor"
  std::uint64_t writing_head = 0;    // "writingHead"
  double source_scroll = 0.0;        // "sourceScroll"
  double writing_scroll = 0.0;       // "writingScroll"
  std::uint64_t offset = 0;          // start of the shown part of a paged document

  // Request form: the value of a tab's "location" (every key may be absent).
  static Result<EditorLocation> deserialize(const json::Value& value);
  // Stored form: the "location" object of a parsed stored text; errors carry positions.
  static Result<EditorLocation> from_json(const json::Value& value);

  bool operator==(const EditorLocation&) const = default;
};

struct TabSnapshot {
  std::string key;                            // the id of the document shown (required)
  std::optional<std::filesystem::path> path;  // none for a document never saved
  std::optional<std::string> recovery_id;     // "recoveryId": the unsaved edits' record
  std::string name;                           // shown on the tab (required)
  config::EditorMode mode{};                  // required
  EditorLocation location;                    // required
  bool read_only = false;                     // "readOnly"

  // Request form: the value of "tabs", a list of tab records.
  static Result<std::vector<TabSnapshot>> deserialize(const json::Value& value);
  // Stored form: the "tabs" array of a parsed stored text; errors carry positions.
  static Result<std::vector<TabSnapshot>> from_json(const json::Value& value);

  bool operator==(const TabSnapshot&) const = default;
};

struct WindowSnapshot {
  std::string id = "main";  // the window's label: "main" or "window-" and a UUID
  std::optional<std::filesystem::path> workspace;
  std::vector<TabSnapshot> tabs;
  std::string active;     // "key" of the selected tab
  double width = 1320.0;  // inner size in logical pixels
  double height = 860.0;
  std::optional<double> x;  // outer frame's left and top edges in logical pixels
  std::optional<double> y;

  // Request form: decodes the saveWindow request's "snapshot" from the request's value
  // tree as the request decoder hands it over (members in byte order of their keys, each
  // key once). Fails with Invalid carrying the decoder's message alone ("missing field
  // `key`", "invalid type: unit value, expected f64", ...).
  static Result<WindowSnapshot> deserialize(const json::Value& value);

  // Stored form: parses and decodes one stored text (white space around the value, nothing
  // after it, at most 128 levels). Fails with Invalid "{message} at line {l} column {c}";
  // a key given twice fails with "duplicate field `{}`".
  static Result<WindowSnapshot> from_json(std::string_view text);

  // The stored form: one compact object, keys in declaration order, empty optionals as null,
  // "readOnly":true only for read-only tabs, non-finite floats as null. Fails with Invalid
  // "path contains invalid UTF-8 characters" for a path that is not valid UTF-8.
  Result<std::string> to_json() const;

  // Checks the limits before a snapshot is stored or shown, stopping at the first failure:
  // a present x or y that is not finite ("backend.invalid", subject "backend.window"); more
  // than 1,000 tabs, a height outside 320..20000 or a width outside 420..20000 (NaN fails),
  // then per tab a key seen before, a key over 128 bytes, a name over 4,096 bytes, a
  // scroll that is not finite (subject "ui.restoreSession"). Changes nothing.
  Status validate() const;

  bool operator==(const WindowSnapshot&) const = default;
};

// The field table of WindowSnapshot (json/record.h), which both forms read.
extern const json::Shape kWindowSnapshotShape;

}  // namespace kimbet::session
