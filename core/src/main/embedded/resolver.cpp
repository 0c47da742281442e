/*
 * Turns a request path into a full response: key, table lookup, decompression, media type and, for
 * a page, its policy. The nonces written into the body are the ones named in the policy, so body
 * and policy of one response belong together. A missing asset or a failed decompression ends the
 * call with an error.
 */
#include "main/embedded/resolver.h"

#include <utility>

#include <fmt/format.h>

#include "main/embedded/decompress.h"
#include "main/embedded/mime.h"
#include "main/embedded/policy.h"
#include "main/embedded/request.h"

namespace kimbet::main::embedded {

Resolver::Resolver(Table assets, std::string policy)
    : assets_(assets), policy_(std::move(policy)) {}

Result<Response> Resolver::resolve(std::string_view request_path) const {
  const std::string key = request_key(request_path);
  const std::optional<Asset> asset = find(key);
  if (!asset) return error::Error::io(fmt::format("no asset for {} and no /index.html", key));
  Response response{std::string(asset->path), KIMBET_TRY(decompress(*asset)), {}, std::nullopt};
  response.mime_type = mime_type(response.path, response.body);
  if (response.path.ends_with(".html")) {
    PageSources sources{fill_nonces(response.body, kScriptNoncePlaceholder),
                        fill_nonces(response.body, kStyleNoncePlaceholder)};
    for (const Hash& hash : assets_.page_hashes(response.path)) {
      (hash.kind == HashKind::Script ? sources.script : sources.style).emplace_back(hash.source);
    }
    response.content_security_policy = extend_policy(policy_, sources);
  }
  return response;
}

std::optional<Asset> Resolver::find(const std::string& key) const {
  // For "/docs" this tries "/docs", "/docs.html" and "/docs/index.html" in that order; the exact
  // name wins, and an unknown path falls through to "/index.html".
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (std::optional<Asset> asset = assets_.find(candidate)) return asset;
  }
  return assets_.find("/index.html");
}

}  // namespace kimbet::main::embedded
