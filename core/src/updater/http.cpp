/*
 * Runs one blocking libcurl transfer per call of get. libcurl hands the body piece by piece to
 * take, which counts the bytes, enforces the limit and passes them to the caller's sink. The two
 * share a Transfer on get's stack, where take records why it stopped, so that get can turn that
 * into the right error afterwards.
 */
#include "updater/http.h"

#include <mutex>

#include <curl/curl.h>

namespace kimbet::updater::http {
namespace {

struct Transfer {
  CURL* curl;
  const Options* options;
  const std::function<Status(std::string_view)>* sink;
  std::uint64_t received = 0;
  std::optional<error::Error> refused;  // the sink's own failure, or the size limit
  bool too_long = false;
};

std::size_t take(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // The count is still zero at the first piece, when the response headers are in and the length
  // can be asked for.
  if (transfer.received == 0 && transfer.options->announced) {
    curl_off_t length = -1;
    const bool known =
        curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0;
    transfer.options->announced(known ? std::optional<std::uint64_t>(length) : std::nullopt);
  }
  // Counting comes before the sink, so the piece that crosses the limit is not delivered. With a
  // limit of 10, pieces of 6 and 5 bytes deliver 6; exactly 10 bytes pass.
  transfer.received += bytes;
  if (transfer.received > transfer.options->max_bytes) {
    transfer.too_long = true;
    // Returning fewer bytes than were given makes libcurl abort the transfer.
    return 0;
  }
  auto taken = (*transfer.sink)(std::string_view(data, bytes));
  if (!taken.ok()) {
    transfer.refused = std::move(taken).error();
    return 0;
  }
  return bytes;
}

}  // namespace

Status get(const std::string& url, const Options& options, std::string_view what,
           const std::function<Status(std::string_view)>& sink) {
  // Global initialisation may not be thread-safe in libcurl, so concurrent first calls wait here
  // for a single one.
  static std::once_flag initialized;
  std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  CURL* curl = curl_easy_init();
  if (curl == nullptr) return error::Error::io(std::string(what) + ": no HTTP session");
  Transfer transfer{.curl = curl, .options = &options, .sink = &sink, .refused = std::nullopt};
  char description[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, description);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connect_timeout.count()));
  if (options.timeout) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout->count()));
  } else {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  }
  if (options.proxy) curl_easy_setopt(curl, CURLOPT_PROXY, options.proxy->c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);

  // These two come before the code check, since libcurl reports either stop as a mere write error.
  if (transfer.refused) return std::move(*transfer.refused);
  if (transfer.too_long)
    return error::Error::io(std::string(what) + ": longer than " +
                            std::to_string(options.max_bytes) + " bytes");
  if (code != CURLE_OK)
    return error::Error::io(std::string(what) + ": " +
                            (description[0] != '\0' ? description : curl_easy_strerror(code)));
  return {};
}

}  // namespace kimbet::updater::http
