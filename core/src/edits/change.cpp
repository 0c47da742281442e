#include "edits/change.h"

#include <nlohmann/json.hpp>

namespace kimbet::edits {

nlohmann::json to_json(const Change& change) {
  return {{"from", change.from}, {"to", change.to}, {"insert", change.insert}};
}

nlohmann::json to_json(const Span& span) {
  return {{"from", span.from}, {"to", span.to}, {"at", span.at}};
}

nlohmann::json to_json(const std::vector<Span>& spans) {
  nlohmann::json list = nlohmann::json::array();
  for (const Span& span : spans) list.push_back(to_json(span));
  return list;
}

}  // namespace kimbet::edits
