#pragma once
// Writing a static-site post: the post and its pictures placed in the site's folder, and the
// folder remembered for its generator.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "error/result.h"
#include "publish/options.h"
#include "publish/site/plan.h"

namespace kimbet::publish::site {

// Nothing was written: the entries already in the site that the post would replace,
// relative to the site's folder, the post first.
struct SiteExists {
  std::vector<std::string> exists;
  bool operator==(const SiteExists&) const = default;
};

// The post written.
struct SiteWritten {
  std::uint64_t images = 0;          // the pictures now in the site
  std::vector<std::string> missing;  // the destinations whose pictures were not copied
  std::filesystem::path path;        // the post's absolute path
  std::string shown;                 // its place in the site ("content/posts/a/" for a bundle)
  bool operator==(const SiteWritten&) const = default;
};

using SiteReply = std::variant<SiteExists, SiteWritten>;

// What placing the pictures gave.
struct Placed {
  std::uint64_t images = 0;          // copied, or already there with the same bytes
  std::vector<std::string> missing;  // the destinations of the sources that could not be read
};

// Copies each picture of `pictures` to `folder` joined with its target, making its folders
// and sweeping the stale temporaries of killed writes from them.
// A target that holds the source's bytes already is left alone; any other is replaced
// through a temporary file beside it, flushed and renamed over it, so that the site's
// picture is never lost to a copy that fails. A source that cannot be read, or that is no
// longer a picture of at most 8 MiB (filesystem::picture_bytes: no more than that is
// read), is counted as missing, and its target left as it is. Fails with the I/O error of a folder
// or a copy, the pictures placed before it staying.
Result<Placed> place_pictures(const std::filesystem::path& folder,
                              const std::vector<Picture>& pictures);

// The "publishSiteWrite" request: the document `options` names (owned by `window`, at the
// options' revision) written as a post into the site `site`. Answers SiteExists when the
// post or one of its pictures is in the site already and `site.replace` is not set. Fails
// as the snapshot and the plan fail, with "backend.pathMissing" (value "path") for a site
// folder that cannot be resolved (as given) or is not a folder (as resolved), and with the
// I/O error of a folder, picture or post that could not be written, what was written before
// staying. The folder is remembered for the generator, and a document with a path remembers
// the destination; neither failure counts.
Result<SiteReply> write(Engine& engine, std::string_view window, const Options& options,
                        const SiteOptions& site);

}  // namespace kimbet::publish::site
