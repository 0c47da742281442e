#pragma once
// The JSON forms of the capture requests' records (json/record.h), members in the byte
// order of their names; a number that is not finite is written as null.

#include <array>
#include <string_view>

#include "json/record.h"
#include "screenshot/capture.h"

namespace kimbet::screenshot {

inline constexpr std::array<std::string_view, 2> kPermissionNames = {"granted", "denied"};
// The outputs as requests and replies name them, in the order of Output.
inline constexpr std::array<std::string_view, 3> kOutputNames = {"clipboard", "file", "insert"};

extern const json::Shape kMonitorShape;
extern const json::Shape kSummaryShape;
extern const json::Shape kLocalWindowShape;
// "frame", "height", "pixelHeight", "pixelWidth", "scale", "width" and "windows" only when
// they hold a value.
extern const json::Shape kDescriptionShape;
// "failed" only when true; "path" and "window" only when they hold a value ("path" may
// hold null).
extern const json::Shape kOutcomeShape;
extern const json::Shape kTakenShape;
extern const json::Shape kRegistrationShape;

}  // namespace kimbet::screenshot
