/*
 * These tests run the real packer program on a folder they lay out, then read its blob back
 * through `Table` and `Resolver`. Most write files below `dist`, call `packed`, and check the
 * hashes or the served bodies. The last one calls `pack` directly, since it needs the exit status
 * and messages of runs that fail.
 */
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "embedded/fixture.h"
#include "main/embedded/decompress.h"
#include "main/embedded/policy.h"
#include "main/embedded/resolver.h"

namespace kimbet::main::embedded::testing {
namespace {

// The packer run on a folder of the test's own.
class Pack : public ::testing::Test {
 protected:
  // Runs the packer on `dist` into `blob`; its output (standard error included) and status.
  Finished pack() {
    // `run` collects standard output only, so `2>&1` is what brings the packer's error messages
    // into `output`.
    return run(std::string(KIMBET_EMBED_ASSETS) + " '" + dist.string() + "' '" + blob.string() +
               "' 2>&1");
  }
  // Writes each file (its path in `dist`, its bytes).
  void lay_out(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [path, bytes] : files) put(dist / path, bytes);
  }
  // Packs `dist` and opens the table, which reads `bytes`.
  Table packed() {
    const Finished packing = pack();
    EXPECT_EQ(packing.status, 0) << packing.output;
    // The bytes live in the fixture so that they outlast this call. A second `packed` in one test
    // would replace them under the first table.
    bytes = take(blob);
    Result<Table> table = Table::open(bytes);
    EXPECT_TRUE(table.ok()) << table.error().debug();
    return *table;
  }

  // `dist` and `blob` are initialised from `scratch`, so it comes first.
  Scratch scratch;
  std::filesystem::path dist = scratch / "dist";
  std::filesystem::path blob = scratch / "assets.blob";
  std::string bytes;
};

// Flattens hashes to "kind source" strings in their given order, so that one comparison checks
// kind, value and order.
std::vector<std::string> sources(const std::vector<Hash>& hashes) {
  std::vector<std::string> out;
  for (const Hash& hash : hashes) {
    out.push_back((hash.kind == HashKind::Script ? "script " : "style ") +
                  std::string(hash.source));
  }
  return out;
}

// Upper case sorts before lower case, `.` (0x2E) before `/` (0x2F), and the first byte of `é`
// (0xC3) after ASCII. The two `.map` files are left out, hence 4 entries from 6 files.
TEST_F(Pack, WalksTheFolderInByteOrderOfThePaths) {
  lay_out({{"é.js", "4"},
           {"a/b.js", "3"},
           {"a/b.js.map", "{}"},
           {"a.js", "2"},
           {"B.js", "1"},
           {"deep/er/still.css.map", "{}"}});
  const Table table = packed();
  EXPECT_EQ(table.size(), 4u);
  // No page has this path, so the list holds the hashes of the script files alone and shows the
  // order of the walk.
  EXPECT_EQ(sources(table.page_hashes("/no-page")),
            (std::vector<std::string>{
                "script 'sha256-a4ayc/80/OGda4BO/1o/V0etpOqiLx1JwB5S3beHW0s='",  // /B.js
                "script 'sha256-1HNeOiZeFu7gP1lxi5tdAwGcB9i2xR+Q2jpmbuwTqzU='",  // /a.js
                "script 'sha256-TgdAhWK+24tgzgXB3s/jrRa3IjCWfeAfZAt+Rym0n84='",  // /a/b.js
                "script 'sha256-SyJ3d9TdH8Ycb4hPSGQdArTRIdP9Moywi1Ux/Kzav4o='",  // /é.js
            }));
  for (const char* path : {"/B.js", "/a.js", "/a/b.js", "/é.js"}) EXPECT_TRUE(table.find(path));
}

TEST_F(Pack, HashesInlineScriptsAndStylesAsTheBrowserReadsThem) {
  // The script with a `src` adds no hash although it has text, while the one inside the template
  // does. CR LF becomes LF before hashing, as an HTML parser does; hashing the raw bytes would
  // give a value the browser never computes.
  put(dist / "index.html",
      "<!doctype html><html><head><style>p{}</style>"
      "<script src=\"/app.js\">ignored</script></head>"
      "<body><script>a\r\nb</script><template><script>t</script></template></body></html>");
  put(dist / "plain.html", "<!doctype html><p>No scripts</p>");
  const Table table = packed();
  EXPECT_EQ(sources(table.page_hashes("/index.html")),
            (std::vector<std::string>{
                "style 'sha256-gG2yISYereRMiG2lMXrbiUgi0Ubw9p7QCeWcroOvy9Y='",   // p{}
                "script 'sha256-fhj3NzEbLcOy8mndeDlrA1HxT7Zu+oefdoyyMYGIPHg='",  // a LF b
                "script 'sha256-47mKTaMaEn1L3m5DAz9muidMqw636xxw7EFAK/YnPdg='",  // t
            }));
  EXPECT_TRUE(table.page_hashes("/plain.html").empty());
}

TEST_F(Pack, ServesTheKeyBeforeItsPageAndThePageBeforeItsFolder) {
  // `/a` fits both `a` and `a.html`, and `/b` both `b.html` and `b/index.html`, so the bodies show
  // which is tried first. The empty file must be served as an empty body, not reported as absent.
  lay_out({{"a", "file a"},
           {"a.html", "page a"},
           {"b.html", "page b"},
           {"b/index.html", "folder b"},
           {"empty.txt", ""}});
  const Resolver resolver(packed(), std::string(kPolicy));
  const struct {
    std::string request;
    std::string body;
  } kCases[] = {{"/a", "file a"},
                {"/b", "page b"},
                {"/b/", "page b"},
                {"/b/index", "folder b"},
                {"/empty.txt", ""}};
  for (const auto& c : kCases) {
    const Result<Response> response = resolver.resolve(c.request);
    ASSERT_TRUE(response.ok()) << c.request << ": " << response.error().debug();
    EXPECT_EQ(response->body, c.body) << c.request;
  }
  // `b/index.html` does not serve as the fallback; only an `/index.html` at the top would, and
  // this layout has none.
  const Result<Response> nowhere = resolver.resolve("/nowhere");
  ASSERT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.error().is(error::Kind::Io));
  EXPECT_EQ(nowhere.error().text(), "no asset for /nowhere and no /index.html");
}

TEST_F(Pack, ServesAFileThatCompressionMakesLargerAsTheFile) {
  // The fixed seed gives the same bytes on every run, and random bytes leave compression nothing
  // to save.
  std::mt19937 random(7);
  std::string font;
  while (font.size() < 2000) font.push_back(static_cast<char>(random()));
  put(dist / "font.woff2", font);
  const Table table = packed();
  // This proves that the case arises: the stored form is larger than the 2,000 bytes of the file.
  EXPECT_GT(table.find("/font.woff2")->stored.size(), font.size());
  const Result<Response> response = Resolver(table, std::string(kPolicy)).resolve("/font.woff2");
  ASSERT_TRUE(response.ok()) << response.error().debug();
  EXPECT_EQ(response->body, font);
}

TEST_F(Pack, RefusesWhatItCannotPack) {
  // Nothing has been written to `dist` yet, so the folder does not exist.
  const Finished missing = pack();
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.output.starts_with("embed_assets: " + dist.string() + ": "))
      << missing.output;
  EXPECT_FALSE(std::filesystem::exists(blob));

  // The byte 0xFF never occurs in UTF-8. One such name fails the whole run, even beside a good
  // file, and the message shows U+FFFD (EF BF BD) in its place.
  lay_out({{"ok.js", "1"}, {"bad\xFF.js", "2"}});
  const Finished not_utf8 = pack();
  EXPECT_EQ(not_utf8.status, 1);
  EXPECT_EQ(not_utf8.output,
            "embed_assets: " + dist.string() + "/bad\xEF\xBF\xBD.js: the name is not UTF-8\n");
  EXPECT_FALSE(std::filesystem::exists(blob));

  // Wrong arguments exit with 2, which sets them apart from the 1 of a failed packing.
  const Finished arguments = run(std::string(KIMBET_EMBED_ASSETS) + " only-one 2>&1");
  EXPECT_EQ(arguments.status, 2);
  EXPECT_EQ(arguments.output, "usage: embed_assets FOLDER BLOB\n");
}

}  // namespace
}  // namespace kimbet::main::embedded::testing
