/*
 * Chooses the address for packets: a usable override from the environment, else the one built in.
 * endpoint_from_environment drops a value that is not UTF-8, and endpoint trims the rest and asks
 * curl through usable, so a bad value falls back silently.
 */
#include "telemetry/endpoint.h"

#include <memory>

#include <curl/curl.h>

#include "platform/environment.h"
#include "support/utf8.h"

namespace kimbet::telemetry {
namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

bool usable(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed ||
      curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return false;
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  const std::string_view text(scheme);
  // Setting bit 0x20 folds ASCII capitals, so "HTTPS" passes. The test must come before curl_free,
  // as text only views curl's buffer.
  const bool http = text.size() >= 4 && (text[0] | 0x20) == 'h' && (text[1] | 0x20) == 't' &&
                    (text[2] | 0x20) == 't' && (text[3] | 0x20) == 'p';
  curl_free(scheme);
  return http;
}

}  // namespace

std::string_view built_in_endpoint() {
  return KIMBET_TELEMETRY_ENDPOINT;
}

std::string endpoint(std::optional<std::string_view> override) {
  if (override) {
    const auto first = override->find_first_not_of(kSpace);
    if (first != std::string_view::npos) {
      std::string trimmed(override->substr(first, override->find_last_not_of(kSpace) - first + 1));
      if (usable(trimmed)) return trimmed;
    }
  }
  return std::string(built_in_endpoint());
}

std::string endpoint_from_environment() {
  const auto value = platform::SystemEnvironment().get("KIMBET_TELEMETRY_URL");
  if (!value || !support::utf8::valid(*value)) return endpoint(std::nullopt);
  return endpoint(*value);
}

}  // namespace kimbet::telemetry
