#pragma once
// Where packets go: the build's own endpoint, or the one KIMBET_TELEMETRY_URL names.

#include <optional>
#include <string>
#include <string_view>

namespace kimbet::telemetry {

// The endpoint the build was configured with (KIMBET_TELEMETRY_ENDPOINT); the default build
// names a host under the reserved ".invalid" domain, so it reaches nobody.
std::string_view built_in_endpoint();

// `override` trimmed of white space when it parses as an absolute URL whose scheme begins
// with "http" (http and https among others), kept as written; else the built-in endpoint.
std::string endpoint(std::optional<std::string_view> override);

// endpoint() of KIMBET_TELEMETRY_URL; a value that is not UTF-8 counts as absent.
std::string endpoint_from_environment();

}  // namespace kimbet::telemetry
