#pragma once
// config::Settings: the one record of user preferences, stored as one JSON text in the
// database, answered to the front end as a JSON value and received back whole.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "config/enums.h"
#include "error/result.h"
#include "json/reader.h"

namespace kimbet::config {

// The fields in declaration order, which is also the order of the stored text and of the
// array form. Member initialisers are the defaults.
struct Settings {
  std::string language = "auto";
  bool restore_session = true;
  bool autosave = true;
  std::uint64_t autosave_ms = 1500;
  std::uint16_t display_zoom = 100;
  EditorMode mode = EditorMode::Writing;
  bool immersive = true;
  bool typewriter = false;
  bool focus_paragraph = false;
  FocusUnit focus_unit = FocusUnit::Paragraph;
  std::uint8_t measure = 0;  // longest line in characters; 0 = no limit
  bool table_auto_width = true;
  bool hyphenate = false;
  bool inverted_marks = true;
  bool thai_segmentation = true;
  bool markdown_keys_pass_through = false;
  bool hijri_dates = false;
  bool source_wrap = true;
  SelectionToolbar selection_toolbar = SelectionToolbar::Auto;
  bool navigation_strip = true;
  bool split_follow = true;
  std::uint16_t sidebar_width = 260;
  std::uint8_t spacing = 2;
  bool spacing_chosen = false;
  bool heading_rules = false;
  bool heading_rules_chosen = false;
  InterfaceFont interface_font = InterfaceFont::System;
  WritingFont writing_font = WritingFont::System;
  CodeFont code_font = CodeFont::System;
  bool prompt_default_app = true;
  std::uint64_t default_app_asked_at = 0;  // Unix seconds; 0 = never
  bool show_text_files = false;
  std::string theme = "paper";
  std::string theme_light = "paper";
  std::string theme_dark = "night";
  bool theme_chosen = false;
  bool telemetry = true;
  bool version_history = true;
  std::string screenshot_shortcut = "Control+Alt+S";
  std::map<std::string, std::optional<std::string>> shortcuts;  // none: shortcut removed
  std::map<std::string, std::string> export_templates;
  std::map<std::string, bool> export_vertical;

  // The record with every default: the single source of defaults.
  static Settings defaults() { return Settings(); }

  // Reads the stored text: an object (unknown members dropped, a repeated member refused
  // with "duplicate field `{}`", missing ones from the defaults) or an array of the field
  // values in order (missing trailing values from the defaults), with only white space
  // after it. Refusals are Invalid "{reason} at line {} column {}". Not normalised.
  static Result<Settings> from_json(std::string_view text);
  // Decodes the "settings" member of a configure request by the same rules, applied to the
  // buffered request value (members in byte order of their keys, a repeated key keeping
  // its last value); refusals are Invalid with the message alone. Not normalised.
  static Result<Settings> deserialize(const json::Value& value);

  // The stored text: compact JSON, every member in field order, maps in key order.
  std::string to_json() const;

  // Succeeds, or answers Localized "backend.invalid" with the label "subject" set to
  // "ui.language" (an unsupported interface language) or "backend.settings" (any other
  // field out of bounds).
  Status validate() const;

  // While the matching "chosen" flag is false, put the default back: `spacing`,
  // `heading_rules`, and a `theme` / `theme_light` of "kimbet" (which becomes "paper").
  void settle_spacing();
  void settle_heading_rules();
  void settle_theme();

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The field table of Settings (json/record.h): the 42 fields in declaration order, every
// one defaulted; the stored form takes the array form streamed.
extern const json::Shape kSettingsShape;

}  // namespace kimbet::config
