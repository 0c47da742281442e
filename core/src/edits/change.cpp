/*
 * Turns changes and spans into JSON values through the shared field tables, so no key name is
 * spelled out here.
 */
#include "edits/change.h"

#include <nlohmann/json.hpp>

#include "edits/shapes.h"

namespace kimbet::edits {

nlohmann::json to_json(const Change& change) {
  return json::record_value(kChangeShape, &change);
}

nlohmann::json to_json(const Span& span) {
  return json::record_value(kSpanShape, &span);
}

nlohmann::json to_json(const std::vector<Span>& spans) {
  return json::List<SpanRecord>::value(spans);
}

}  // namespace kimbet::edits
