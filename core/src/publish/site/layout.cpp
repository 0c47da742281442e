/*
 * Works out, from a slug, a date and a draft flag, where each site generator expects a post and
 * its pictures, as relative paths plus the prefix for picture addresses, without touching the
 * disk.
 */
#include "publish/site/layout.h"

#include <fmt/format.h>

namespace kimbet::publish::site {

std::string_view generator_name(SiteGenerator generator) {
  // The enumerators serve as indexes, so the names must stay in the enumeration's order.
  return kGeneratorNames[static_cast<std::size_t>(generator)];
}

Layout layout(SiteGenerator generator, std::string_view slug, std::string_view date, bool draft) {
  const std::filesystem::path name{std::string(slug)};
  const std::string file = fmt::format("{}.md", slug);
  switch (generator) {
    case SiteGenerator::Hugo: {
      // Post and pictures share one folder, so the prefix is empty; the draft flag does not affect
      // the path.
      const std::filesystem::path bundle = std::filesystem::path("content") / "posts" / name;
      return {bundle / "index.md", bundle, ""};
    }
    case SiteGenerator::Jekyll:
      // Jekyll takes a published post's date from its file name, while drafts go undated.
      return {draft ? std::filesystem::path("_drafts") / file
                    : std::filesystem::path("_posts") / fmt::format("{}-{}.md", date, slug),
              std::filesystem::path("assets") / "images" / name,
              fmt::format("/assets/images/{}/", slug)};
    case SiteGenerator::Astro:
      // Files under public are served from the site's root, so public/images/x is addressed as
      // /images/x/.
      return {std::filesystem::path("src") / "content" / "blog" / file,
              std::filesystem::path("public") / "images" / name, fmt::format("/images/{}/", slug)};
    case SiteGenerator::Hexo:
      break;
  }
  // Hexo's case leaves the switch to end here, which also gives the function a result on every
  // path.
  return {std::filesystem::path("source") / (draft ? "_drafts" : "_posts") / file,
          std::filesystem::path("source") / "images" / name, fmt::format("/images/{}/", slug)};
}

}  // namespace kimbet::publish::site
