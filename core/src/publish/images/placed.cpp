/*
 * Reports a placed picture as JSON and writes step numbers into the mark.
 */
#include "publish/images/placed.h"

namespace kimbet::publish::images {

// The placement's name is found by its enum value, so kPlacementNames must keep the enum's order.
nlohmann::json ImageOut::to_value() const {
  return {
      {"alt", alt},
      {"bytes", bytes},
      {"index", index},
      {"mime", mime ? nlohmann::json(*mime) : nlohmann::json(nullptr)},
      {"placement", kPlacementNames[static_cast<std::size_t>(placement)]},
      {"src", src},
      {"step", step ? nlohmann::json(*step) : nlohmann::json(nullptr)},
  };
}

std::string step_mark(std::string_view mark, std::uint64_t step) {
  constexpr std::string_view kSlot = "{n}";
  const std::string number = std::to_string(step);
  std::string out;
  for (std::size_t at = 0;;) {
    const auto slot = mark.find(kSlot, at);
    if (slot == mark.npos) return out.append(mark.substr(at));
    out.append(mark.substr(at, slot - at)).append(number);
    // Continues in `mark`, behind the slot, so inserted digits are not searched again.
    at = slot + kSlot.size();
  }
}

}  // namespace kimbet::publish::images
