/*
 * Puts the whole line together first, so it leaves in one write, and flushes it because abort need
 * not.
 */
#include "support/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kimbet::support {

void fatal(std::string_view message, std::string_view detail) {
  std::string line(message);
  if (!detail.empty()) {
    line += ": ";
    line += detail;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kimbet::support
