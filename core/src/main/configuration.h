#pragma once
// The application's fixed configuration: who it is, its start-up window and what its
// updater trusts. Every value is a constant of the build; nothing is read at run time, so
// whoever can write the settings cannot change what the updater accepts.

#include <string>
#include <string_view>

#include "platform/window_host.h"

namespace kimbet::main::configuration {

inline constexpr std::string_view kProductName = "Kimbet";
inline constexpr std::string_view kVersion = "0.5.1";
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

// The updater: where it looks for the release index, and the public key (the two lines of
// a minisign public key, base64) whose signature it trusts.
inline constexpr std::string_view kUpdateEndpoint = "https://u.kimbet.app/latest.json";
inline constexpr std::string_view kUpdaterKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMThBMTUwMzI5QTY0NUZBMwpSV1NqWDJTYU1s"
    "Q2hHT0dZeU9pbXZHVE53SXZQZUJTeklYdUJjMDlXK2w3REtjZFlPWHdVeHBUZAo=";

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
