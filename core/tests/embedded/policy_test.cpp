/*
 * These tests cover the two steps that fit a content security policy to a page. `extend_policy`
 * adds a page's script and style sources to the matching directives, and `fill_nonces` replaces
 * placeholders in the page and returns the sources that allow them.
 */
#include <string>

#include <gtest/gtest.h>

#include "main/embedded/policy.h"

namespace kimbet::main::embedded {
namespace {

TEST(Policy, IsTheConfiguredText) {
  // The length is pinned, so an edit to the policy text has to change this number too.
  EXPECT_EQ(kPolicy.size(), 265u);
  EXPECT_EQ(extend_policy(kPolicy, {}), kPolicy);
}

TEST(Policy, PageSourcesJoinTheirDirective) {
  // In `sources` the first list goes to `script-src` and the second to `style-src`. An empty list
  // leaves its directive alone and does not add a missing one.
  const struct {
    std::string policy;
    PageSources sources;
    std::string extended;
  } kCases[] = {
      {"script-src 'self'; style-src 'self'", {}, "script-src 'self'; style-src 'self'"},
      {"script-src 'self'; style-src 'self'",
       {{"'a'", "'b'"}, {}},
       "script-src 'self' 'a' 'b'; style-src 'self'"},
      {"script-src 'self'; style-src 'self'",
       {{}, {"'c'"}},
       "script-src 'self'; style-src 'self' 'c'"},
      // 'self' comes first when the directive lacks it.
      {"script-src 'none'", {{"'a'"}, {}}, "script-src 'none' 'self' 'a'"},
      {"script-src https:", {{"'a'"}, {}}, "script-src https: 'self' 'a'"},
      // A missing directive is added at the end.
      {"default-src 'self'",
       {{"'a'"}, {"'c'"}},
       "default-src 'self'; script-src 'self' 'a'; style-src 'self' 'c'"},
      {"", {{"'a'"}, {}}, "script-src 'self' 'a'"},
      // Extra white space and empty directives do not survive the rewrite.
      {"  img-src  data: ;; script-src\t'self' ;",
       {{"'a'"}, {}},
       "img-src data:; script-src 'self' 'a'"},
      // The name must match whole.
      {"script-src-elem 'self'", {{"'a'"}, {}}, "script-src-elem 'self'; script-src 'self' 'a'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(extend_policy(c.policy, c.sources), c.extended) << c.policy;
  }
}

TEST(Policy, EachPlaceholderGetsAFreshNonce) {
  std::string page =
      "<a n=\"{{kimbet:script-nonce}}\"><b n=\"{{kimbet:script-nonce}}\">"
      "{{kimbet:style-nonce}}";
  // The page is rewritten in place, and the returned sources follow the order of the placeholders.
  const std::vector<std::string> scripts = fill_nonces(page, kScriptNoncePlaceholder);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0], scripts[1]);
  // The prefix `'nonce-` takes 7 characters and the nonce 36; the comparison with `scripts[0]`
  // below confirms that just the closing quote follows.
  const std::string first = scripts[0].substr(7, 36);  // 'nonce-...'
  const std::string second = scripts[1].substr(7, 36);
  EXPECT_EQ(scripts[0], "'nonce-" + first + "'");
  // The style placeholder stays, because the call named only the script one.
  EXPECT_EQ(page, "<a n=\"" + first + "\"><b n=\"" + second + "\">{{kimbet:style-nonce}}");
  // Without its closing braces the text is no placeholder, so nothing is returned and the page
  // stays unchanged.
  std::string plain = "no placeholder {{kimbet:script-nonce";
  EXPECT_TRUE(fill_nonces(plain, kScriptNoncePlaceholder).empty());
  EXPECT_EQ(plain, "no placeholder {{kimbet:script-nonce");
}

}  // namespace
}  // namespace kimbet::main::embedded
