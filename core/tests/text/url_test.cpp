/*
 * Checks that url_scheme() lower-cases the scheme, drops the blanks and control characters around
 * and inside it, and gives nullopt when a slash comes before the colon.
 */
#include "conversion/text/url.h"

#include <gtest/gtest.h>

namespace kimbet::conversion::text {
namespace {

TEST(Urls, SchemesAsBrowsersReadThem) {
  EXPECT_EQ(url_scheme("HTTPS://x"), "https");
  EXPECT_EQ(url_scheme(" \x01java\tscr\nipt:alert(1)"), "javascript");
  EXPECT_EQ(url_scheme("relative/path:x"), std::nullopt);
  EXPECT_EQ(url_scheme("./a:b"), std::nullopt);
  EXPECT_EQ(url_scheme("#frag"), std::nullopt);
  EXPECT_EQ(url_scheme("c:\\x"), "c");
  EXPECT_TRUE(is_script_url("vbscript:x"));
  // Without a colon the word is no scheme.
  EXPECT_FALSE(is_script_url("javascript"));
}

}  // namespace
}  // namespace kimbet::conversion::text
