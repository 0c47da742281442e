/*
 * Checks where each static site generator gets a post, its pictures and the links to them.
 * `layout` turns generator, slug, date and draft flag into two paths and a link prefix; the paths
 * are compared as text through `display_path`.
 */
#include <gtest/gtest.h>

#include "publish/site/layout.h"
#include "publish/site/paths.h"

namespace kimbet::publish::site {
namespace {

TEST(SiteLayout, EachGeneratorPlacesPostPicturesAndLinks) {
  struct Case {
    SiteGenerator generator;
    bool draft;
    std::string post, images, prefix;
  };
  // Hugo keeps the pictures in the post's own folder, so its prefix is empty; the others link from
  // the site's root. A draft moves the post only for Jekyll and Hexo, and a Jekyll draft also
  // loses the date in its name.
  const Case cases[] = {
      {SiteGenerator::Hugo, false, "content/posts/hello/index.md", "content/posts/hello", ""},
      {SiteGenerator::Hugo, true, "content/posts/hello/index.md", "content/posts/hello", ""},
      {SiteGenerator::Jekyll, false, "_posts/2024-05-01-hello.md", "assets/images/hello",
       "/assets/images/hello/"},
      {SiteGenerator::Jekyll, true, "_drafts/hello.md", "assets/images/hello",
       "/assets/images/hello/"},
      {SiteGenerator::Astro, false, "src/content/blog/hello.md", "public/images/hello",
       "/images/hello/"},
      {SiteGenerator::Astro, true, "src/content/blog/hello.md", "public/images/hello",
       "/images/hello/"},
      {SiteGenerator::Hexo, false, "source/_posts/hello.md", "source/images/hello",
       "/images/hello/"},
      {SiteGenerator::Hexo, true, "source/_drafts/hello.md", "source/images/hello",
       "/images/hello/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(generator_name(c.generator)) + (c.draft ? " draft" : ""));
    const Layout laid = layout(c.generator, "hello", "2024-05-01", c.draft);
    EXPECT_EQ(display_path(laid.post), c.post);
    EXPECT_EQ(display_path(laid.images), c.images);
    EXPECT_EQ(laid.prefix, c.prefix);
  }
}

TEST(SiteLayout, ANonLatinSlugIsOneComponent) {
  // The characters go into both the path and the link as they are, neither percent-encoded nor
  // replaced.
  const Layout laid = layout(SiteGenerator::Jekyll, "日记", "2024-05-01", false);
  EXPECT_EQ(display_path(laid.post), "_posts/2024-05-01-日记.md");
  EXPECT_EQ(laid.prefix, "/assets/images/日记/");
}

TEST(SiteLayout, GeneratorNames) {
  EXPECT_EQ(generator_name(SiteGenerator::Hugo), "hugo");
  EXPECT_EQ(generator_name(SiteGenerator::Jekyll), "jekyll");
  EXPECT_EQ(generator_name(SiteGenerator::Astro), "astro");
  EXPECT_EQ(generator_name(SiteGenerator::Hexo), "hexo");
}

}  // namespace
}  // namespace kimbet::publish::site
