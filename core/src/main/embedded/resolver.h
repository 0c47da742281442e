#pragma once
// Answers a request to the app's own scheme from the asset table.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "main/embedded/table.h"

namespace kimbet::main::embedded {

struct Response {
  std::string path;  // the asset served
  std::string body;
  std::string_view mime_type;
  // The Content-Security-Policy header of a page (a path ending in ".html"), else none.
  std::optional<std::string> content_security_policy;
};

class Resolver {
 public:
  // Serves `assets` under `policy` (normally kPolicy).
  Resolver(Table assets, std::string policy);

  // The asset that `request_path` (the address without scheme, host, query and fragment)
  // names: the first of its key (request.h), the key and ".html", the key and "/index.html",
  // and "/index.html" that the table holds, decompressed afresh. A page gets its policy,
  // extended by fresh nonces for its nonce placeholders (which the body then holds in their
  // place) and by the hashes of the table and of its own inline scripts and styles.
  // Io when the table holds none of these paths or the asset is damaged (decompress.h).
  Result<Response> resolve(std::string_view request_path) const;

 private:
  std::optional<Asset> find(const std::string& key) const;

  Table assets_;
  std::string policy_;
};

}  // namespace kimbet::main::embedded
