#pragma once
// The application's fixed configuration: who it is and its start-up window. Every value is
// a constant of the build; nothing is read at run time.

#include <string>
#include <string_view>

#include "platform/window_host.h"
#include "updater/product.h"

namespace kimbet::main::configuration {

inline constexpr std::string_view kProductName = "Kimbet";
inline constexpr std::string_view kVersion = updater::kVersion;
inline constexpr std::string_view kPackageName = "kimbet";
// The reverse-domain name the desktop knows the application by: its D-Bus name, its
// installed "app.kimbet.desktop" file and its data folder's name.
inline constexpr std::string_view kIdentifier = "app.kimbet.desktop";

// The page every window loads, and the scheme and host the pages are served under.
inline constexpr std::string_view kScheme = "kimbet";
inline constexpr std::string_view kOrigin = "kimbet://localhost";
inline constexpr std::string_view kStartPage = "kimbet://localhost/index.html";

// The exit code of a relaunch, which a quit lets through at once.
inline constexpr int kRestartCode = 2147483647;

// What the updater asks and trusts is compiled in with it (updater/product.h).

// The window the application opens at start.
inline platform::WindowPlan main_window() {
  platform::WindowPlan plan;
  plan.label = "main";
  plan.page = "index.html";
  plan.title = std::string(kProductName);
  plan.width = 1320;
  plan.height = 860;
  plan.min_width = 420;
  plan.min_height = 320;
  return plan;
}

}  // namespace kimbet::main::configuration
