#pragma once
// What the benchmarks of the desktop's backends share: the desktop started as it starts,
// and the most memory a piece of work held.

#include <gtk/gtk.h>
#include <malloc.h>

#include <fstream>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "platform/webkit/fonts.h"

namespace kimbet::bench {

// A figure of /proc/self/status ("VmRSS", "VmHWM") in bytes.
inline double status_bytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::stod(line.substr(field.size() + 1)) * 1024.0;
  }
  return 0;
}

// The most this process held while `work` ran, above what it held before: the allocator's
// free memory is handed back first and the high-water mark reset.
template <class Work>
double peak_during(Work&& work) {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = status_bytes("VmRSS");
  work();
  return status_bytes("VmHWM") - before;
}

// As the desktop starts: the font aliases, then GTK. Answers false without a display.
inline bool start_desktop(const Scratch& scratch) {
  check(platform::webkit::install_font_aliases(scratch.path() / "fonts").ok(),
        "installing the font aliases");
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace kimbet::bench
