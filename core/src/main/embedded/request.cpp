/*
 * Normalises a request path into an asset key; the slash is cut before decoding, so a trailing
 * "%2F" survives as "/".
 */
#include "main/embedded/request.h"

#include "support/percent.h"
#include "support/utf8.h"

namespace kimbet::main::embedded {

std::string request_key(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string key = support::utf8::lossy(support::percent_decode(request_path));
  // The path "/" is empty by now and ends as "/index.html".
  if (key.empty()) key = "index.html";
  if (!key.starts_with('/')) key.insert(key.begin(), '/');
  return key;
}

}  // namespace kimbet::main::embedded
