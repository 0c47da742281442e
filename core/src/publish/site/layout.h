#pragma once
// Where each site generator keeps a post and its pictures, and how the post links them.

#include <filesystem>
#include <string>
#include <string_view>

#include "publish/options.h"

namespace kimbet::publish::site {

// A post's places, relative to the site's folder.
struct Layout {
  std::filesystem::path post;    // the post's file
  std::filesystem::path images;  // the folder its pictures are copied to
  std::string prefix;            // put before a picture's file name in the post's links
  bool operator==(const Layout&) const = default;
};

// The generator's name: "hugo", "jekyll", "astro" or "hexo".
std::string_view generator_name(SiteGenerator generator);

// The places of the post `slug` (trimmed, a valid name) dated `date` (YYYY-MM-DD). A Hugo
// post is a page bundle (index.md with its pictures beside it, linked by bare name); Jekyll
// and Hexo keep drafts in a folder of their own, Hugo and Astro mark them in the front
// matter instead. Cannot fail.
Layout layout(SiteGenerator generator, std::string_view slug, std::string_view date, bool draft);

}  // namespace kimbet::publish::site
