/*
 * Finds the display name by comparing the id exactly with a small table, and falls back to the id,
 * so a preset without an entry still has a name.
 */
#include "publish/test_kit/names.h"

#include <array>
#include <utility>

namespace kimbet::publish::test_kit {

std::string destination_name(std::string_view preset_id) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames = {{
      {"wechat", "微信公眾號"},
      {"zhihu", "知乎"},
      {"gdocs", "Google Docs"},
      {"notion", "Notion"},
      {"word-mail", "Word・郵件"},
  }};
  for (const auto& [id, name] : kNames) {
    if (id == preset_id) return std::string(name);
  }
  return std::string(preset_id);
}

}  // namespace kimbet::publish::test_kit
