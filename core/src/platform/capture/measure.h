#pragma once
// The answer of a snapshot's measure script: a JSON object with "width" and "height" (whole
// CSS pixels, 32-bit) and optionally "blocks", a list of objects with "top" and "bottom"
// and optionally "level" (0 when absent). Other keys are ignored.

#include <string>
#include <string_view>

#include "error/result.h"
#include "platform/capture.h"

namespace kimbet::platform::capture {

// The shot of the PNG file and the measure answer. Fails with Invalid "{reason} at line
// {l} column {c}" for text that is not JSON, anything but white space after the value, or
// a value of the wrong form ("missing field `height`", "invalid type: string \"x\",
// expected u32", "invalid value: integer `-1`, expected u32").
Result<Shot> read_measure(std::string_view measure, std::string png);

}  // namespace kimbet::platform::capture
