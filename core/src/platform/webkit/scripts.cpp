/*
 * Exposes the two linked-in scripts as views over their static arrays; the length comes from the
 * separate size symbol, so no terminating NUL is needed and nothing is copied.
 */
#include "platform/webkit/scripts.h"

// The scripts linked into the program (core/src/CMakeLists.txt).
extern "C" const char kimbet_layout_script[];
extern "C" const unsigned long kimbet_layout_script_size;
extern "C" const char kimbet_measure_script[];
extern "C" const unsigned long kimbet_measure_script_size;

namespace kimbet::platform::webkit {

std::string_view layout_script() {
  return {kimbet_layout_script, kimbet_layout_script_size};
}

std::string_view measure_script() {
  return {kimbet_measure_script, kimbet_measure_script_size};
}

}  // namespace kimbet::platform::webkit
