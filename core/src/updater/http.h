#pragma once
// One HTTP(S) GET through libcurl, its body handed to a sink as it arrives. Redirects are
// followed (up to 5, HTTP and HTTPS only); without a proxy of its own the request takes the
// proxy that the environment names (http_proxy, https_proxy, all_proxy, no_proxy).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::updater::http {

struct Options {
  std::optional<std::string> proxy;  // a proxy URL; none: the environment's
  std::chrono::milliseconds connect_timeout{30'000};
  // The whole request; none for downloads of any length, which end instead when fewer
  // than one byte a second arrived for a minute.
  std::optional<std::chrono::milliseconds> timeout;
  std::uint64_t max_bytes = 0;  // a longer body fails the request
  // Told, before the body's first piece reaches the sink, the length the server announced
  // for it (none when it announced none).
  std::function<void(std::optional<std::uint64_t>)> announced;
};

// Fetches `url`. A status of 400 or more, a body over `max_bytes`, a body shorter than its
// announced length and every transfer failure fail with Io "{what}: {description}" (the
// description is libcurl's); a refusal of the sink fails with its own error.
Status get(const std::string& url, const Options& options, std::string_view what,
           const std::function<Status(std::string_view)>& sink);

}  // namespace kimbet::updater::http
