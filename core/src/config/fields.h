#pragma once
// The 42 fields of config::Settings with their JSON keys, in declaration order: the one list
// that the stored writer, the readers and the reply value walk.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "config/settings.h"

namespace kimbet::config::fields {

inline constexpr std::size_t kCount = 42;

// Calls f(key, member) for every field in order; S is Settings or const Settings.
template <class S, class F>
  requires std::is_same_v<std::remove_const_t<S>, Settings>
void for_each(S& s, F&& f) {
  f("language", s.language);
  f("restoreSession", s.restore_session);
  f("autosave", s.autosave);
  f("autosaveMs", s.autosave_ms);
  f("displayZoom", s.display_zoom);
  f("mode", s.mode);
  f("immersive", s.immersive);
  f("typewriter", s.typewriter);
  f("focusParagraph", s.focus_paragraph);
  f("focusUnit", s.focus_unit);
  f("measure", s.measure);
  f("tableAutoWidth", s.table_auto_width);
  f("hyphenate", s.hyphenate);
  f("invertedMarks", s.inverted_marks);
  f("thaiSegmentation", s.thai_segmentation);
  f("markdownKeysPassThrough", s.markdown_keys_pass_through);
  f("hijriDates", s.hijri_dates);
  f("sourceWrap", s.source_wrap);
  f("selectionToolbar", s.selection_toolbar);
  f("navigationStrip", s.navigation_strip);
  f("splitFollow", s.split_follow);
  f("sidebarWidth", s.sidebar_width);
  f("spacing", s.spacing);
  f("spacingChosen", s.spacing_chosen);
  f("headingRules", s.heading_rules);
  f("headingRulesChosen", s.heading_rules_chosen);
  f("interfaceFont", s.interface_font);
  f("writingFont", s.writing_font);
  f("codeFont", s.code_font);
  f("promptDefaultApp", s.prompt_default_app);
  f("defaultAppAskedAt", s.default_app_asked_at);
  f("showTextFiles", s.show_text_files);
  f("theme", s.theme);
  f("themeLight", s.theme_light);
  f("themeDark", s.theme_dark);
  f("themeChosen", s.theme_chosen);
  f("telemetry", s.telemetry);
  f("versionHistory", s.version_history);
  f("screenshotShortcut", s.screenshot_shortcut);
  f("shortcuts", s.shortcuts);
  f("exportTemplates", s.export_templates);
  f("exportVertical", s.export_vertical);
}

// Calls f(member) for the field at `index` only.
template <class S, class F>
void visit(S& s, std::size_t index, F&& f) {
  std::size_t at = 0;
  for_each(s, [&](std::string_view, auto& member) {
    if (at++ == index) f(member);
  });
}

}  // namespace kimbet::config::fields
