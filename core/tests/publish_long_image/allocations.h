#pragma once
// The bytes this program holds on the heap through operator new, counted by replacements
// of the global operators (allocations.cpp), so a test can bound what a call holds at most.

#include <cstddef>

namespace kimbet::testing {

// The bytes held now.
std::size_t held_bytes();
// The most bytes held since the last call of restart_peak().
std::size_t peak_bytes();
// Starts the peak afresh from the bytes held now.
void restart_peak();

}  // namespace kimbet::testing
