/*
 * Pins down which values Settings::validate accepts and how the settle methods reset values that
 * carry no "chosen" flag. A validation case starts from a fresh Settings, changes it through a
 * callback and is reduced to one string: "ok" or the subject label of the refusal. That subject is
 * "ui.language" for a bad language and "backend.settings" for the other refusals tested here.
 * Limits are tested in pairs, the last accepted value beside the first refused one, so a limit
 * moved by one fails a test.
 */
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/settings.h"

namespace kimbet::config {
namespace {

// "ok", or the subject label of the refusal.
std::string outcome(const Settings& settings) {
  const Status status = settings.validate();
  if (status) return "ok";
  const messages::Message* message = status.error().message();
  // An error with no message, or with another key, comes back as its debug text, so the failed
  // comparison prints the actual error.
  if (message == nullptr || message->key() != "backend.invalid") return status.error().debug();
  return message->labels().at("subject");
}

// Runs `change` on a new default-constructed Settings, so cases cannot influence each other. An
// "ok" therefore also depends on the untouched fields being valid.
std::string with(const std::function<void(Settings&)>& change) {
  Settings settings;
  change(settings);
  return outcome(settings);
}

TEST(SettingsValidate, DefaultsPass) {
  EXPECT_EQ(outcome(Settings::defaults()), "ok");
}

TEST(SettingsValidate, LanguageIsCheckedFirst) {
  // Tags match as whole strings and by case: "zh-CN" passes while "zh-cn", "zh" and "auto " with
  // its space are refused. "pt" is not widened to "pt-BR".
  for (const char* language : {"auto", "en", "ja", "th", "zh-CN", "zh-TW", "pt-BR"}) {
    EXPECT_EQ(with([&](Settings& s) { s.language = language; }), "ok") << language;
  }
  for (const char* language : {"EN", "zh-cn", "pt", "", "auto ", "en-US", "zh"}) {
    // Even with another field out of range, the language decides the message.
    EXPECT_EQ(with([&](Settings& s) {
                s.language = language;
                // One above the highest accepted spacing. Alone it gives "backend.settings", so
                // seeing "ui.language" proves that the language is checked before it.
                s.spacing = 9;
              }),
              "ui.language")
        << language;
  }
}

TEST(SettingsValidate, NumericBounds) {
  struct Bound {
    // Printed on failure, because the refusals share one subject and the callback itself cannot be
    // shown.
    const char* name;
    std::function<void(Settings&)> change;
    bool passes;
  };
  // Both ends of a range are accepted: 500 to 60000 for autosave, 50 to 200 for zoom, 180 to 520
  // for the sidebar. A screenshot shortcut with Shift as its only modifier is refused, and so is
  // an empty one.
  const std::vector<Bound> bounds = {
      {"autosaveMs 500", [](Settings& s) { s.autosave_ms = 500; }, true},
      {"autosaveMs 60000", [](Settings& s) { s.autosave_ms = 60000; }, true},
      {"autosaveMs 499", [](Settings& s) { s.autosave_ms = 499; }, false},
      {"autosaveMs 60001", [](Settings& s) { s.autosave_ms = 60001; }, false},
      {"displayZoom 50", [](Settings& s) { s.display_zoom = 50; }, true},
      {"displayZoom 200", [](Settings& s) { s.display_zoom = 200; }, true},
      {"displayZoom 49", [](Settings& s) { s.display_zoom = 49; }, false},
      {"displayZoom 201", [](Settings& s) { s.display_zoom = 201; }, false},
      {"sidebarWidth 180", [](Settings& s) { s.sidebar_width = 180; }, true},
      {"sidebarWidth 520", [](Settings& s) { s.sidebar_width = 520; }, true},
      {"sidebarWidth 179", [](Settings& s) { s.sidebar_width = 179; }, false},
      {"sidebarWidth 521", [](Settings& s) { s.sidebar_width = 521; }, false},
      {"spacing 8", [](Settings& s) { s.spacing = 8; }, true},
      {"spacing 9", [](Settings& s) { s.spacing = 9; }, false},
      {"measure 60", [](Settings& s) { s.measure = 60; }, true},
      {"measure 80", [](Settings& s) { s.measure = 80; }, true},
      {"measure 1", [](Settings& s) { s.measure = 1; }, false},
      {"measure 59", [](Settings& s) { s.measure = 59; }, false},
      {"measure 81", [](Settings& s) { s.measure = 81; }, false},
      {"screenshot Super+Shift+4", [](Settings& s) { s.screenshot_shortcut = "Super+Shift+4"; },
       true},
      {"screenshot Shift+S", [](Settings& s) { s.screenshot_shortcut = "Shift+S"; }, false},
      {"screenshot empty", [](Settings& s) { s.screenshot_shortcut = ""; }, false},
  };
  for (const auto& bound : bounds) {
    EXPECT_EQ(with(bound.change), bound.passes ? "ok" : "backend.settings") << bound.name;
  }
}

TEST(SettingsValidate, ShortcutBindings) {
  // The map holds optional strings, so "" is a present but invalid binding. A removal is written
  // as std::nullopt.
  const auto binding = [](const char* text) {
    return with([&](Settings& s) { s.shortcuts["format.bold"] = text; });
  };
  // Modifiers are lower case, may come in different orders and stand before the key. Since "+"
  // separates the parts, the plus key is spelled "plus".
  for (const char* good : {"mod+shift+k", "ctrl+alt+arrowup", "mod+plus", "alt+/", "mod+1",
                           "shift+ctrl+tab", "mod+ctrl+alt+shift+arrowright", "mod+~", "alt+!"}) {
    EXPECT_EQ(binding(good), "ok") << good;
  }
  // Shift does not count as a sufficient modifier, a modifier may not repeat, and exactly one
  // known key must follow. "mod++" is refused because it leaves the key empty, and the bytes c3 a9
  // are a letter outside ASCII.
  for (const char* bad : {"shift+k", "mod+mod+k", "mod+K", "Mod+k", "mod+f5", "mod+", "k", "", "+k",
                          "mod++", "mod+ ", "mod+\xc3\xa9", "meta+k", "mod+shift+shift+k"}) {
    EXPECT_EQ(binding(bad), "backend.settings") << bad;
  }
  // A removed shortcut needs nothing more; the command id is still checked.
  EXPECT_EQ(with([](Settings& s) { s.shortcuts["app.find"] = std::nullopt; }), "ok");
  // A command id is checked even when its binding is removed: a space or an empty id is refused.
  // Ids may have up to 64 characters, so 64 pass and 65 do not.
  EXPECT_EQ(with([](Settings& s) { s.shortcuts["app find"] = std::nullopt; }), "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.shortcuts[""] = std::nullopt; }), "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.shortcuts[std::string(64, 'a')] = "mod+k"; }), "ok");
  EXPECT_EQ(with([](Settings& s) { s.shortcuts[std::string(65, 'a')] = "mod+k"; }),
            "backend.settings");
}

TEST(SettingsValidate, MapSizes) {
  const auto shortcuts = [](int count) {
    return with([&](Settings& s) {
      // The ids "c0", "c1" and so on are distinct, so `count` is the number of entries added.
      // Removed shortcuts count towards the limit of 256 too.
      for (int i = 0; i < count; ++i) s.shortcuts[fmt::format("c{}", i)] = std::nullopt;
    });
  };
  EXPECT_EQ(shortcuts(256), "ok");
  EXPECT_EQ(shortcuts(257), "backend.settings");
  const auto languages = [](int count) {
    return with([&](Settings& s) {
      // Both export maps get the same keys, so 64 entries must pass in each of them. Keys such as
      // "l0" are accepted, which shows that the maps are not tied to the interface languages.
      for (int i = 0; i < count; ++i) {
        s.export_templates.emplace(fmt::format("l{}", i), "t");
        s.export_vertical[fmt::format("l{}", i)] = true;
      }
    });
  };
  EXPECT_EQ(languages(64), "ok");
  EXPECT_EQ(languages(65), "backend.settings");
}

TEST(SettingsValidate, ExportMaps) {
  // A template name may contain "|", "_" and "-" and has 1 to 32 characters. A language key takes
  // "-" but not "_" or letters outside ASCII, and a bad key is refused even when its value is
  // false.
  EXPECT_EQ(with([](Settings& s) { s.export_templates["zh-CN"] = "a|b_c-1"; }), "ok");
  EXPECT_EQ(with([](Settings& s) { s.export_templates["en"] = std::string(32, 't'); }), "ok");
  EXPECT_EQ(with([](Settings& s) { s.export_templates["en"] = std::string(33, 't'); }),
            "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.export_templates["en"] = ""; }), "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.export_templates["\xc3\xa9n"] = "t"; }), "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.export_vertical["zh-TW"] = true; }), "ok");
  EXPECT_EQ(with([](Settings& s) { s.export_vertical["zh_TW"] = true; }), "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.export_vertical["\xc3\xa9"] = false; }), "backend.settings");
  EXPECT_EQ(with([](Settings& s) { s.shortcuts["\xc3\xa9"] = std::nullopt; }), "backend.settings");
}

TEST(SettingsSettle, ChosenFlagsKeepTheValues) {
  Settings s;
  s.spacing = 5;
  s.heading_rules = true;
  s.theme = "kimbet";
  s.theme_light = "kimbet";
  s.theme_dark = "kimbet";
  Settings chosen = s;
  // Each settle method looks at its own flag. The theme flag protects `theme`, `theme_light` and
  // `theme_dark` together.
  chosen.spacing_chosen = chosen.heading_rules_chosen = chosen.theme_chosen = true;

  // Without the flags, spacing 5 goes back to 2, the heading rules go off and "kimbet" becomes
  // "paper". The dark theme keeps "kimbet".
  s.settle_spacing();
  s.settle_heading_rules();
  s.settle_theme();
  EXPECT_EQ(s.spacing, 2);
  EXPECT_FALSE(s.heading_rules);
  EXPECT_EQ(s.theme, "paper");
  EXPECT_EQ(s.theme_light, "paper");
  EXPECT_EQ(s.theme_dark, "kimbet");

  // Comparing the whole object also proves that settling leaves the flags and all other compared
  // fields alone.
  const Settings before = chosen;
  chosen.settle_spacing();
  chosen.settle_heading_rules();
  chosen.settle_theme();
  EXPECT_EQ(chosen, before);
}

TEST(SettingsSettle, OtherThemesStay) {
  Settings s;
  // The replaced name is matched by case, so "Kimbet" is not taken for "kimbet".
  s.theme = "Kimbet";
  s.theme_light = "sky";
  s.settle_theme();
  EXPECT_EQ(s.theme, "Kimbet");
  EXPECT_EQ(s.theme_light, "sky");
}

}  // namespace
}  // namespace kimbet::config
