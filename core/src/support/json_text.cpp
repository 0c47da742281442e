#include "support/json_text.h"

#include <nlohmann/json.hpp>

namespace kimbet::support::json {

std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_string(std::string& out, std::string_view text) {
  out += compact(nlohmann::json(std::string(text)));
}

}  // namespace kimbet::support::json
