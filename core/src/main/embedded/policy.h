#pragma once
// The content-security policy of the pages the app serves itself, and what a page adds to
// it.

#include <string>
#include <string_view>
#include <vector>

namespace kimbet::main::embedded {

// The configured policy.
inline constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' https: data: asset: http://asset.localhost; "
    "connect-src ipc: http://ipc.localhost kimbet-shot: http://kimbet-shot.localhost; "
    "object-src 'none'; frame-src about:; base-uri 'none'";

// Written in a page where a script or style element takes a nonce; each one is replaced by
// a fresh nonce when the page is served.
inline constexpr std::string_view kScriptNoncePlaceholder = "{{kimbet:script-nonce}}";
inline constexpr std::string_view kStyleNoncePlaceholder = "{{kimbet:style-nonce}}";

// Source expressions a page adds: "'nonce-...'" and "'sha256-...'".
struct PageSources {
  std::vector<std::string> script;
  std::vector<std::string> style;
};

// `policy` with each non-empty list of `sources` appended to its directive (script-src,
// style-src), after 'self' when the directive lacks it; a missing directive is added at the
// end. Directives are written as "name source source", joined by "; ".
std::string extend_policy(std::string_view policy, const PageSources& sources);

// Replaces every `placeholder` in `page` by a fresh random nonce and answers the source
// expressions of those nonces, in the page's order.
std::vector<std::string> fill_nonces(std::string& page, std::string_view placeholder);

}  // namespace kimbet::main::embedded
