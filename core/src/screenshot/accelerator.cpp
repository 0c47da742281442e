/*
 * Checks the text of a hotkey without registering it. The last "+" splits the text into modifiers
 * and key; the modifiers are then checked one by one, and the key last.
 */
#include "screenshot/accelerator.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kimbet::screenshot {
namespace {

constexpr std::size_t kMaxBytes = 64;
constexpr std::array<std::string_view, 4> kModifiers = {"Control", "Alt", "Shift", "Super"};

bool is_modifier(std::string_view part) {
  return std::find(kModifiers.begin(), kModifiers.end(), part) != kModifiers.end();
}

bool is_key_name(std::string_view part) {
  return !part.empty() && !is_modifier(part) && std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

bool valid_accelerator(std::string_view text) {
  if (text.size() > kMaxBytes) return false;
  // "Control+Alt+S" splits into "Control+Alt" and "S". "Control+" leaves an empty key and "+S" an
  // empty modifier, and both are refused.
  const std::size_t split = text.rfind('+');
  if (split == std::string_view::npos) return false;  // a key needs a modifier
  // Shift alone would take the key away from all typing.
  bool only_shift = true;
  std::string_view modifiers = text.substr(0, split);
  for (;;) {
    const std::size_t plus = modifiers.find('+');
    const std::string_view part = modifiers.substr(0, plus);
    // The match is exact and case-sensitive, so "control" or an empty part between two "+" ends
    // the check.
    if (!is_modifier(part)) return false;
    only_shift = only_shift && part == "Shift";
    if (plus == std::string_view::npos) break;
    modifiers.remove_prefix(plus + 1);
  }
  return !only_shift && is_key_name(text.substr(split + 1));
}

}  // namespace kimbet::screenshot
