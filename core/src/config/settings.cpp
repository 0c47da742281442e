/*
 * Checks that a settings record is within bounds, and puts current defaults back where the user
 * has made no choice. The two jobs sit at opposite ends of storage: config::store runs validate
 * before it writes a record, and the three settle steps after it has decoded one. validate changes
 * nothing and relies on the helpers above it for the names, key bindings and maps. The settle
 * steps touch separate fields, so they do not depend on each other's order.
 */
#include <algorithm>
#include <array>
#include <set>

#include "config/settings.h"
#include "screenshot/accelerator.h"

namespace kimbet::config {
namespace {

// Matching is exact, case included: "zh-CN" passes, while "zh-cn" and "en-US" are refused.
constexpr std::array<std::string_view, 17> kLanguages = {
    "auto", "en", "ja", "ko", "ru", "es",    "fr",    "vi",   "ms",
    "id",   "th", "de", "ar", "tr", "zh-CN", "zh-TW", "pt-BR"};

// Spelled out as ranges so that the locale has no say; the bytes of a non-ASCII UTF-8 character
// fail.
bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// 1 to `max` bytes, each an ASCII letter or digit or one of `extra`.
bool plain_name(std::string_view text, std::size_t max, std::string_view extra) {
  return !text.empty() && text.size() <= max && std::all_of(text.begin(), text.end(), [&](char c) {
    return ascii_alnum(c) || extra.find(c) != std::string_view::npos;
  });
}

// Accepts modifiers joined by "+" with the key last. "ctrl+shift+k" splits at its last plus into
// "ctrl+shift" and "k"; both parts are known modifiers, ctrl goes beyond shift, and "k" is an
// allowed key.
bool valid_binding(std::string_view binding) {
  constexpr std::array<std::string_view, 4> modifiers = {"shift", "ctrl", "alt", "mod"};
  constexpr std::array<std::string_view, 9> named_keys = {
      "tab", "plus", "enter", "space", "escape", "arrowup", "arrowdown", "arrowleft", "arrowright"};
  if (binding.size() > 48) return false;
  // Because the last plus always separates, the plus key has to be written "plus". "ctrl++" leaves
  // "ctrl+" on the left, whose empty second part is no modifier, so it is refused.
  const std::size_t split = binding.rfind('+');
  if (split == std::string_view::npos) return false;
  std::set<std::string_view> seen;
  bool beyond_shift = false;
  std::string_view rest = binding.substr(0, split);
  for (;;) {
    const std::size_t plus = rest.find('+');
    const std::string_view part = rest.substr(0, plus);
    if (std::find(modifiers.begin(), modifiers.end(), part) == modifiers.end()) return false;
    if (!seen.insert(part).second) return false;
    beyond_shift = beyond_shift || part != "shift";
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  // Shift alone is not enough, since shift with a letter is ordinary typing.
  if (!beyond_shift) return false;
  const std::string_view key = binding.substr(split + 1);
  // A single character must be visible ASCII and not a capital, so a letter has one spelling:
  // "ctrl+shift+a", not "ctrl+shift+A". An empty key, as in "ctrl+", falls through to the named
  // keys and fails there.
  if (key.size() == 1) return key[0] >= '!' && key[0] <= '~' && !(key[0] >= 'A' && key[0] <= 'Z');
  return std::find(named_keys.begin(), named_keys.end(), key) != named_keys.end();
}

bool valid_shortcuts(const std::map<std::string, std::optional<std::string>>& shortcuts) {
  if (shortcuts.size() > 256) return false;
  return std::all_of(shortcuts.begin(), shortcuts.end(), [](const auto& entry) {
    const auto& [command, binding] = entry;
    // An entry without a binding is valid, as it records a shortcut that was removed.
    return plain_name(command, 64, "._-") && (!binding || valid_binding(*binding));
  });
}

bool valid_templates(const std::map<std::string, std::string>& templates) {
  if (templates.size() > 64) return false;
  return std::all_of(templates.begin(), templates.end(), [](const auto& entry) {
    return plain_name(entry.first, 32, "-_|") && plain_name(entry.second, 32, "-_|");
  });
}

bool valid_vertical(const std::map<std::string, bool>& vertical) {
  if (vertical.size() > 64) return false;
  return std::all_of(vertical.begin(), vertical.end(),
                     [](const auto& entry) { return plain_name(entry.first, 32, "-"); });
}

}  // namespace

Status Settings::validate() const {
  if (std::find(kLanguages.begin(), kLanguages.end(), language) == kLanguages.end()) {
    return messages::Message("backend.invalid").label("subject", "ui.language");
  }
  // `measure` has a gap in its range: 0 or 60 to 80 pass, 1 to 59 do not. The language is tested
  // earlier because its refusal names its own subject.
  const bool bounded = autosave_ms >= 500 && autosave_ms <= 60000 && spacing <= 8 &&
                       display_zoom >= 50 && display_zoom <= 200 && sidebar_width >= 180 &&
                       sidebar_width <= 520 && (measure == 0 || (measure >= 60 && measure <= 80)) &&
                       screenshot::valid_accelerator(screenshot_shortcut) &&
                       valid_shortcuts(shortcuts) && valid_templates(export_templates) &&
                       valid_vertical(export_vertical);
  if (!bounded) return messages::Message("backend.invalid").label("subject", "backend.settings");
  return {};
}

// The stored text holds every field, even those never chosen, so an old default would otherwise
// outlive a change of default. A stored spacing of 3 with its flag false becomes 2.
void Settings::settle_spacing() {
  if (!spacing_chosen) spacing = defaults().spacing;
}

void Settings::settle_heading_rules() {
  if (!heading_rules_chosen) heading_rules = defaults().heading_rules;
}

void Settings::settle_theme() {
  if (theme_chosen) return;
  // The retired "kimbet" theme gives way to the light default.
  const std::string light = defaults().theme_light;
  // Only the retired name is replaced; any other theme stays although it was not chosen, and
  // `theme_dark` is not touched.
  if (theme == "kimbet") theme = light;
  if (theme_light == "kimbet") theme_light = light;
}

}  // namespace kimbet::config
