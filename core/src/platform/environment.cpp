/*
 * Copies a variable out of the process environment; one set to empty text gives an empty string,
 * not none.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace kimbet::platform {

std::optional<std::string> SystemEnvironment::get(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace kimbet::platform
