#pragma once
// Errors in test failures, member by member.

#include <ostream>

#include "error/error.h"

namespace kimbet::error {
inline void PrintTo(const Error& error, std::ostream* out) { *out << error.debug(); }
}  // namespace kimbet::error
