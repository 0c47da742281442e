/*
 * Takes absolute URLs apart with libcurl's URL parser and writes them back from the pieces.
 * Url::parse lets curl judge the whole text, then copies each part from the handle without asking
 * for decoding. Url::text joins the stored pieces as they stand and checks nothing.
 */
#include "support/url.h"

#include <curl/curl.h>

#include <memory>

namespace kimbet::support {
namespace {

struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// The piece, or none when the URL has none.
std::optional<std::string> piece(CURLU* handle, CURLUPart part) {
  char* text = nullptr;
  // On success curl allocates the text, so it is copied and then given back with curl_free.
  if (curl_url_get(handle, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

void lower(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  UrlHandle handle(curl_url());
  if (!handle) return std::nullopt;
  const std::string whole(text);
  // curl reads up to the first NUL, so a text with one inside would be judged by its front part
  // only.
  if (whole.find('\0') != std::string::npos ||
      curl_url_set(handle.get(), CURLUPART_URL, whole.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK)
    return std::nullopt;
  Url url;
  url.scheme = piece(handle.get(), CURLUPART_SCHEME).value_or("");
  url.user = piece(handle.get(), CURLUPART_USER).value_or("");
  url.password = piece(handle.get(), CURLUPART_PASSWORD).value_or("");
  url.host = piece(handle.get(), CURLUPART_HOST).value_or("");
  url.path = piece(handle.get(), CURLUPART_PATH).value_or("");
  url.query = piece(handle.get(), CURLUPART_QUERY);
  url.fragment = piece(handle.get(), CURLUPART_FRAGMENT);
  if (const auto port = piece(handle.get(), CURLUPART_PORT)) {
    const unsigned long number = std::stoul(*port);
    if (number > 65535) return std::nullopt;
    url.port = static_cast<std::uint16_t>(number);
  }
  lower(url.scheme);
  lower(url.host);
  return url;
}

std::string Url::text() const {
  std::string out = scheme + "://";
  // A password alone still needs the "@": an empty user with password "p" gives ":p@" before the
  // host.
  if (!user.empty() || !password.empty()) {
    out += user;
    if (!password.empty()) out.append(":").append(password);
    out += "@";
  }
  out += host;
  if (port) out.append(":").append(std::to_string(*port));
  out += path;
  if (query) out.append("?").append(*query);
  if (fragment) out.append("#").append(*fragment);
  return out;
}

}  // namespace kimbet::support
