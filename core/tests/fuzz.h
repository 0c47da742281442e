#pragma once
// The length of a randomised test: `fallback` rounds, or KIMBET_FUZZ_ITERATIONS when set,
// for a longer run by hand. Seeds stay fixed, so a failure repeats.

#include <cstddef>
#include <cstdlib>

namespace kimbet::testing {

inline std::size_t fuzz_iterations(std::size_t fallback) {
  const char* asked = std::getenv("KIMBET_FUZZ_ITERATIONS");
  return asked != nullptr ? std::strtoul(asked, nullptr, 10) : fallback;
}

}  // namespace kimbet::testing
