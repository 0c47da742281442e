#pragma once
// How each picture of a publication travels: embedded in the HTML, handed over by the
// writer as a numbered step, left at its web address, or dropped as missing; and the report
// of one picture that the publish reply carries.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kimbet::publish::images {

enum class Placement : std::uint8_t { Embedded, Step, Url, Missing };
// The placements' JSON names, in the order of Placement.
inline constexpr std::array<std::string_view, 4> kPlacementNames = {"embedded", "step", "url",
                                                                    "missing"};

// One picture as placed, in the order of the references it reports on.
struct ImageOut {
  std::uint64_t index = 0;            // the reference's number
  std::optional<std::uint64_t> step;  // its number among the step pictures, for Step only
  std::string src;
  std::string alt;
  Placement placement = Placement::Missing;
  std::optional<std::string> mime;
  std::uint64_t bytes = 0;
  bool operator==(const ImageOut&) const = default;

  // {"alt", "bytes", "index", "mime" (null when none), "placement", "src", "step" (null
  // when none)}.
  nlohmann::json to_value() const;
};

// The picture mark with every "{n}" replaced by the step number in decimal.
std::string step_mark(std::string_view mark, std::uint64_t step);

}  // namespace kimbet::publish::images
