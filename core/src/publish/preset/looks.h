#pragma once
// The built-in looks that destinations offer (the wechat preset's themes): style sheets laid
// over the page's own sheet and then written into the elements' style attributes. Every
// rule starts at the article root, the section element with the attribute data-kimbet, so
// that it outweighs the page's rules; each look is the shared rules, its :root rule of
// custom properties, then its own rules, which override shared ones of equal weight.

#include <array>
#include <optional>
#include <string_view>

namespace kimbet::publish::preset {

struct Look {
  std::string_view name;
  std::string_view sheet;
};

// The five looks in their order: simple, ink, teal, orange, night. Composed on first use.
const std::array<Look, 5>& LOOKS();

// The sheet of the look of exactly that name ("simple", "ink", "teal", "orange", "night"),
// or none.
std::optional<std::string_view> theme(std::string_view name);

}  // namespace kimbet::publish::preset
