/*
 * Sends one body over HTTP with libcurl and turns the outcome into nothing or an error text. Each
 * call builds its own session and header list and frees them on return, so calls share just the
 * one-time global set-up and the time limit. The URL's host decides whether a proxy is bypassed.
 * The answer's body is refused on purpose, and the verdict rests on the status code.
 */
#include "telemetry/transport.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace kimbet::telemetry {
namespace {

// Answers no room for the first body byte: the status is all a post needs.
std::size_t refuse_body(char*, std::size_t, std::size_t, void*) {
  // Taking fewer bytes than offered makes libcurl end the transfer with CURLE_WRITE_ERROR, which
  // post allows for.
  return 0;
}

std::string host_of(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (!parsed ||
      curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
    return "";
  // The string from curl_url_get belongs to the caller, so it is copied and then released with
  // curl_free.
  std::string text(host);
  curl_free(host);
  return text;
}

}  // namespace

bool loopback_host(const std::string& url) {
  std::string host = host_of(url);
  // libcurl keeps the brackets of an IPv6 host: "[::1]" becomes "::1" here.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host == "localhost" || host.starts_with("127.") || host == "::1";
}

std::optional<std::string> Http::post(const std::string& endpoint, std::string_view body) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
  if (!curl) return "no HTTP session";
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"), curl_slist_free_all);
  char description[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, endpoint.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, description);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this libcurl may use signals to time out name lookups, which can break a process with
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limit_.count()));
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // libcurl keeps this pointer without copying, so `body` must stay valid until the transfer ends.
  // The size is given because a string_view need not end in a zero byte.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, refuse_body);
  if (loopback_host(endpoint)) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A refused body still leaves the status of a head that arrived whole.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && status > 0))
    return std::string(description[0] != '\0' ? description : curl_easy_strerror(code));
  if (status < 200 || status > 299) return "status " + std::to_string(status);
  return std::nullopt;
}

}  // namespace kimbet::telemetry
