/*
 * Checks how a request path becomes a response: which asset answers it, with which body, type and
 * content security policy, and what damaged stored bytes lead to. The tests build a Resolver from
 * a Table and the policy text, resolve paths through it and compare the answers with the files
 * under kDist. Requests that must succeed go through one shared helper; the damage test calls
 * resolve itself for the one that must fail. Hashes and policies are written out in full, so a
 * change to the fixture's scripts, pages or policy needs matching edits here.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "embedded/fixture.h"
#include "main/embedded/policy.h"
#include "main/embedded/resolver.h"

namespace kimbet::main::embedded::testing {
namespace {

// The single quotes are part of a policy source. The table test expects the same two values for
// assets/app.js and assets/lazy.js, so a change to those scripts touches both tests.
constexpr std::string_view kApp = "'sha256-85lQ4Py01L+7NwNtvw2hZ++yhIauFhQ1wA2ENQVaYy0='";
constexpr std::string_view kLazy = "'sha256-Q5+3kzWkfn6MPQdovBuCazbYIB2ZECkY9xp1XhCTemI='";

// Resolves a path that must be answered. A failure is recorded without ending the test and an
// empty Response comes back, so a loop over cases still reaches the remaining ones.
Response served(const Resolver& resolver, std::string_view request_path) {
  Result<Response> response = resolver.resolve(request_path);
  EXPECT_TRUE(response.ok()) << request_path << ": " << response.error().debug();
  return response.ok() ? std::move(*response) : Response{};
}

TEST(Resolver, ServesEachAssetAsItsFileWithItsType) {
  const Resolver resolver(fixture_table(), std::string(kPolicy));
  const struct {
    std::string request;
    std::string file;
    std::string type;
  } kCases[] = {
      {"/index.html", "index.html", "text/html"},
      {"/assets/app.js", "assets/app.js", "text/javascript"},
      {"/assets/lazy.js", "assets/lazy.js", "text/javascript"},
      {"/assets/app.css", "assets/app.css", "text/css"},
      {"/assets/tiny.woff2", "assets/tiny.woff2", "font/woff2"},
      {"/donn%C3%A9es/caf%C3%A9.svg", "données/café.svg", "image/svg+xml"},
      {"/données/café.svg", "données/café.svg", "image/svg+xml"},
      {"/read%20me.txt", "read me.txt", "text/plain"},
      {"/read me.txt", "read me.txt", "text/plain"},
      {"/docs/index.html", "docs/index.html", "text/html"},
  };
  for (const auto& c : kCases) {
    const Response response = served(resolver, c.request);
    // The answer carries the decoded path: /donn%C3%A9es/caf%C3%A9.svg is answered as
    // /données/café.svg.
    EXPECT_EQ(response.path, "/" + c.file) << c.request;
    EXPECT_EQ(response.body, take(kDist / c.file)) << c.request;
    EXPECT_EQ(response.mime_type, c.type) << c.request;
    // The policy goes with pages alone: present for a name ending in .html, absent for the script,
    // style sheet, font, image and text cases.
    EXPECT_EQ(response.content_security_policy.has_value(), c.file.ends_with(".html")) << c.request;
  }
}

// Without an exact match, a path P is tried as P.html, then P/index.html, then /index.html. So
// /docs/nonces gets docs/nonces.html; /docs, with no docs.html, gets docs/index.html; /nowhere has
// neither and gets the index, not an error. Letter case counts, so /Docs/ ends at the index too.
TEST(Resolver, FallsBackToThePageThenTheFolderPageThenIndex) {
  const Resolver resolver(fixture_table(), std::string(kPolicy));
  const struct {
    std::string request;
    std::string served;
  } kCases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html/", "/index.html"},
      {"/index", "/index.html"},
      {"assets/app.js", "/assets/app.js"},
      {"/assets/app.js/", "/assets/app.js"},
      {"/docs/index", "/docs/index.html"},
      {"/docs/nonces", "/docs/nonces.html"},
      {"/docs/nonces/", "/docs/nonces.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/docs%2F", "/index.html"},  // the slash that is removed is the one before decoding
      {"/assets/app.js//", "/index.html"},
      {"/nowhere", "/index.html"},
      {"/nowhere/", "/index.html"},
      {"/assets/nowhere.js", "/index.html"},
      {"/données", "/index.html"},  // a folder without a page
      {"/Index.html", "/index.html"},
      {"/ASSETS/APP.JS", "/index.html"},
      {"/Docs/", "/index.html"},
      {"/assets/app.js.map", "/index.html"},
      {"/read%2520me.txt", "/index.html"},  // decoded once only
  };
  for (const auto& c : kCases) EXPECT_EQ(served(resolver, c.request).path, c.served) << c.request;
}

TEST(Resolver, PagesCarryThePolicyWithTheScriptHashes) {
  const Resolver resolver(fixture_table(), std::string(kPolicy));
  // Hashes are added at the end of the directive for their kind, here both in script-src; the
  // other directives stay as they are.
  const std::string index =
      "default-src 'self'; script-src 'self' " + std::string(kApp) + " " + std::string(kLazy) +
      "; style-src 'self' 'unsafe-inline'; img-src 'self' https: data: asset: "
      "http://asset.localhost; connect-src ipc: http://ipc.localhost kimbet-shot: "
      "http://kimbet-shot.localhost; object-src 'none'; frame-src about:; base-uri 'none'";
  // This page has two hashes of its own: the script one follows the two shared ones, and the style
  // one lands in style-src.
  const std::string help =
      "default-src 'self'; script-src 'self' " + std::string(kApp) + " " + std::string(kLazy) +
      " 'sha256-y9pIvTug7174n9n7+yCUk1M35XXy9UAVQB3z7JEe8T4='; style-src 'self' "
      "'unsafe-inline' 'sha256-EhlZ5/6dPigH+Uiy/8wVmOZcz1ai1ZCUTSQ4Vm6Pgn8='; img-src 'self' "
      "https: data: asset: http://asset.localhost; connect-src ipc: http://ipc.localhost "
      "kimbet-shot: http://kimbet-shot.localhost; object-src 'none'; frame-src about:; "
      "base-uri 'none'";
  // The page that is served decides the policy, not the path asked for: /nowhere/ falls back to
  // the index and carries the index's policy.
  const struct {
    std::string request;
    std::string policy;
  } kCases[] = {
      {"/index.html", index},     {"", index},     {"/nowhere/", index}, {"/Index.html", index},
      {"/docs/index.html", help}, {"/docs", help},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(served(resolver, c.request).content_security_policy, c.policy) << c.request;
  }
  EXPECT_EQ(served(resolver, "/assets/app.js").content_security_policy, std::nullopt);
}

TEST(Resolver, FillsEachNoncePlaceholderAfreshOnEveryRequest) {
  const Resolver resolver(fixture_table(), std::string(kPolicy));
  const std::string file = take(kDist / "docs/nonces.html");
  // Group 1 is the value between the quotes; the whole match is what the masking below replaces.
  const std::regex nonce(R"re(nonce="([^"]*)")re");
  std::vector<std::string> earlier;
  for (int request = 0; request < 2; ++request) {
    const Response response = served(resolver, "/docs/nonces.html");
    std::vector<std::string> nonces;
    // The matches point into response.body, which must stay alive and unchanged during the loop;
    // the values pushed are copies.
    for (std::sregex_iterator match(response.body.begin(), response.body.end(), nonce), end;
         match != end; ++match) {
      nonces.push_back((*match)[1]);
    }
    // Stops here on any other count, since the indexes 0 to 2 below would run past a shorter
    // vector.
    ASSERT_EQ(nonces.size(), 3u);
    // With the nonces masked on both sides the page must equal its file, so filling the
    // placeholders may change nothing else.
    EXPECT_EQ(std::regex_replace(response.body, nonce, "nonce=\"-\""),
              std::regex_replace(file, nonce, "nonce=\"-\""));
    for (const std::string& value : nonces) {
      EXPECT_TRUE(std::regex_match(value, std::regex("[0-9a-f-]{36}"))) << value;
      // Empty in the first round, so values are compared across requests only in the second.
      for (const std::string& other : earlier) EXPECT_NE(value, other);
    }
    EXPECT_NE(nonces[0], nonces[1]);
    // In page order the first two nonces go to script-src, ahead of the hashes, and the third to
    // style-src, after 'unsafe-inline'.
    EXPECT_EQ(response.content_security_policy,
              "default-src 'self'; script-src 'self' 'nonce-" + nonces[0] + "' 'nonce-" +
                  nonces[1] + "' " + std::string(kApp) + " " + std::string(kLazy) +
                  "; style-src 'self' 'unsafe-inline' 'nonce-" + nonces[2] +
                  "'; img-src 'self' https: data: asset: http://asset.localhost; connect-src "
                  "ipc: http://ipc.localhost kimbet-shot: http://kimbet-shot.localhost; "
                  "object-src 'none'; frame-src about:; base-uri 'none'");
    earlier = nonces;
  }
}

TEST(Resolver, ADamagedAssetIsAnErrorAndTheOthersStillServe) {
  // The stored bytes of the last asset in path order end the blob.
  std::string blob(fixture_blob());
  // Flips the lowest bit of the final byte. The length and the index stay as they were, so opening
  // the table still succeeds and the damage shows only when that asset is resolved.
  blob.back() = static_cast<char>(blob.back() ^ 0x01);
  const Result<Table> table = Table::open(blob);
  ASSERT_TRUE(table.ok()) << table.error().debug();
  const Resolver resolver(*table, std::string(kPolicy));
  const Result<Response> damaged = resolver.resolve("/read%20me.txt");
  ASSERT_FALSE(damaged.ok());
  EXPECT_TRUE(damaged.error().is(error::Kind::Io));
  // The message names the asset's decoded path, not the request's %20 spelling.
  EXPECT_TRUE(damaged.error().text().starts_with("damaged asset /read me.txt: "))
      << damaged.error().debug();
  EXPECT_EQ(served(resolver, "/index.html").body, take(kDist / "index.html"));
}

}  // namespace
}  // namespace kimbet::main::embedded::testing
