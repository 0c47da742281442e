/*
 * Estimates reading time from separate CJK and other counts.
 */
#include "document/info.h"

#include <algorithm>
#include <cmath>

namespace kimbet::document {

std::uint64_t reading_minutes(std::uint64_t bytes, std::uint64_t cjk, std::uint64_t other) {
  if (bytes == 0) return 0;
  const double minutes =
      std::ceil(static_cast<double>(cjk) / 400.0 + static_cast<double>(other) / 230.0);
  // Text of spaces alone counts 0 words, yet still gives 1.
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(minutes));
}

}  // namespace kimbet::document
