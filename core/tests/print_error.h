#pragma once
// Lets a failed expectation print an error by its debug text rather than its bytes. One
// definition for every suite, since a suite's files are compiled together.

#include <ostream>

#include "error/error.h"

namespace kimbet::error {

inline void PrintTo(const Error& error, std::ostream* out) {
  *out << error.debug();
}

}  // namespace kimbet::error
