#pragma once
// The plan of a static-site post: where it goes, its whole text with the picture links
// rewritten and its front matter completed, and the pictures to copy into the site.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"
#include "publish/options.h"
#include "publish/site/layout.h"

namespace kimbet::publish::site {

// One picture the post cites.
struct Picture {
  std::filesystem::path source;  // the absolute path of the file the document cites
  std::filesystem::path target;  // its copy, relative to the site's folder
  std::string destination;       // the destination as the document gives it
  bool operator==(const Picture&) const = default;
};

struct Plan {
  Layout layout;
  std::string text;                  // front matter and body, LF line ends
  std::vector<Picture> pictures;     // in order of first citation, each file once
  std::vector<std::string> missing;  // the destinations that name no file, one per citation
};

// The names a post's pictures take in its picture folder, none twice in any letter case.
class Names {
 public:
  // `name` when no earlier picture took it, else "stem-2.ext", "stem-3.ext", ... (a name
  // without a dot after its first character counts as all stem: "scan-2", ".png-2").
  std::string take(std::string_view name);

 private:
  std::set<std::string> taken_;  // lower case
};

// The destination a rewritten link writes: `prefix` and `name` in angle brackets, with ">"
// and "<" percent-encoded.
std::string link_destination(std::string_view prefix, std::string_view name);

// The post of `document` for the site choices `site`, titled `title`. The slug is used
// trimmed. Fails with "backend.invalid", label "subject" = "ui.publishSlug", for a slug that
// is no strict file name or begins with "."; then "ui.publishDate" for a date not of the
// form DDDD-DD-DD (its digits are not checked as a calendar date); and as
// assets::destinations fails. Web and data pictures are left alone; a local picture that
// resolves to no file, or to one that is no PNG, JPEG, GIF or WebP picture of at most
// 8 MiB (filesystem::picture_kind), keeps its link and is listed as missing.
Result<Plan> plan(Engine& engine, const document::Document& document, const SiteOptions& site,
                  std::string_view title);

}  // namespace kimbet::publish::site
