#pragma once
// What the program's own updater asks and trusts. The key is compiled in on purpose:
// whoever could change a setting would otherwise choose whose packages are installed.

#include <string_view>

#include "updater/updater.h"

namespace kimbet::updater {

inline constexpr std::string_view kEndpoint = "https://dl.kimbet.io/latest.json";
// Standard base64 of the public key file (key id 34BAA43E6BF37E12).
inline constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMzRCQUE0M0U2QkYzN0UxMgpSV1FTZnZOclBx"
    "UzZOS0xHbFpGc2tRcVRxNkhENCtObUZTWURIOW1WMWEwY3BiWlY2dElzZGN5bwo=";
inline constexpr std::string_view kVersion = "0.5.1";

#if defined(__x86_64__)
inline constexpr std::string_view kPlatform = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kPlatform = "linux-aarch64";
#else
#error "no release index entry for this processor"
#endif

// The updater's configuration for this program.
inline Config product() {
  Config config;
  config.endpoint = kEndpoint;
  config.public_key = kPublicKey;
  config.current_version = kVersion;
  config.platform = kPlatform;
  return config;
}

}  // namespace kimbet::updater
