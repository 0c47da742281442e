/*
 * Checks the asset table from its binary blob up: what it holds, how paths and page hashes are
 * looked up, and what is refused as damaged. The refusals fall in two stages: Table::open judges
 * the index, meaning its counts, ranges, order and digest form, while wrong stored bytes come to
 * light only in decompress. The good cases compare the fixture's table with the files under kDist.
 * The damage tests change one thing at a time, so that an error text can be tied to one cause.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "embedded/fixture.h"
#include "main/embedded/decompress.h"
#include "main/embedded/table.h"

namespace kimbet::main::embedded::testing {
namespace {

// Every file of fixtures/dist but the source map, by its path in the folder.
const std::vector<std::string> kFiles = {
    "assets/app.css",    "assets/app.js",   "assets/lazy.js",
    "assets/tiny.woff2", "docs/index.html", "docs/nonces.html",
    "données/café.svg",  "index.html",      "read me.txt",
};

TEST(Table, HoldsEveryFileButSourceMapsByteForByte) {
  const Table table = fixture_table();
  // The equal count and the lookups below together make the match exact: no file is missing and no
  // extra entry goes unnoticed.
  EXPECT_EQ(table.size(), kFiles.size());
  for (const std::string& file : kFiles) {
    const std::optional<Asset> asset = table.find("/" + file);
    // Ends the test on a missing file, because the asset is dereferenced right after.
    ASSERT_TRUE(asset) << file;
    const std::string bytes = take(kDist / file);
    EXPECT_EQ(asset->path, "/" + file);
    // The recorded size is that of the file itself, not of its compressed bytes.
    EXPECT_EQ(asset->size, bytes.size()) << file;
    const Result<std::string> decompressed = decompress(*asset);
    ASSERT_TRUE(decompressed.ok()) << decompressed.error().debug();
    EXPECT_EQ(*decompressed, bytes) << file;
  }
  // Without the map in the folder, the absence check that follows would pass for the wrong reason.
  EXPECT_TRUE(std::filesystem::exists(kDist / "assets/app.js.map"));
  EXPECT_FALSE(table.find("/assets/app.js.map"));
}

TEST(Table, StoresEachFileAsOneBrotliStreamWithATwentyTwoBitWindow) {
  const Table table = fixture_table();
  Scratch scratch;
  for (const std::string& file : kFiles) {
    // For the check below, bit 0 is 1 and bits 1 to 3 hold 5, so the low four bits are 1 + (5 <<
    // 1) = 11, or 0x0B. The mask drops the upper four bits, which belong to what comes next in the
    // stream.
    const std::string_view bytes = table.find("/" + file)->stored;
    // The stream's first bits: 1, then 5 (three bits, lowest first) for a window of 17 + 5.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]) & 0x0F, 0x0B) << file;
    const std::filesystem::path stored = scratch / "stored.br";
    kimbet::testing::put(stored, std::string(bytes));
    // Decoding with the command-line tool shows that the stored bytes are a plain Brotli stream,
    // without relying on the program's own decompress.
    const Finished decompressed = run(std::string(KIMBET_BROTLI) + " -d -c " + stored.string());
    EXPECT_EQ(decompressed.status, 0) << file;
    EXPECT_EQ(decompressed.output, take(kDist / file)) << file;
  }
}

// The lookup neither folds case, decodes escapes, normalizes Unicode nor adds or drops a slash;
// trimming, decoding and fallbacks belong to the resolver. The case of 12 bytes is the 11 of
// /index.html and a NUL, built with an explicit length because a plain literal would stop at the
// NUL. The empty path and /zzz sort before the first entry and after the last.
TEST(Table, FindsPathsByTheirExactBytes) {
  const Table table = fixture_table();
  const struct {
    std::string path;
    bool found;
  } kCases[] = {
      {"/index.html", true},
      {"/assets/app.js", true},
      {"/read me.txt", true},
      {"/données/café.svg", true},
      {"/assets/app.css", true},  // the first path
      {"/read me.txt", true},     // the last
      {"/Index.html", false},
      {"/INDEX.HTML", false},
      {"/assets/App.js", false},
      {"/DONNÉES/CAFÉ.SVG", false},
      {"/donne\xCC\x81"
       "es/cafe\xCC\x81.svg",
       false},  // the same names decomposed
      {"/read%20me.txt", false},
      {"index.html", false},
      {"/index.html/", false},
      {"/index.htm", false},
      {"/index.html ", false},
      {std::string("/index.html\0", 12), false},
      {"/assets", false},
      {"/docs", false},
      {"/", false},
      {"", false},
      {"/zzz", false},
      {"/assets/app.js.map", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(table.find(c.path).has_value(), c.found) << c.path;
}

// The script hashes come back for whatever path is asked, even one that is no page or does not
// exist; a page's own hashes follow them. An unknown path is therefore not an error here.
TEST(Table, PageHashesAreTheScriptsInWalkOrderThenThePagesOwn) {
  const Table table = fixture_table();
  using Kind = HashKind;
  const std::vector<std::pair<Kind, std::string>> scripts = {
      {Kind::Script, "'sha256-85lQ4Py01L+7NwNtvw2hZ++yhIauFhQ1wA2ENQVaYy0='"},  // assets/app.js
      {Kind::Script, "'sha256-Q5+3kzWkfn6MPQdovBuCazbYIB2ZECkY9xp1XhCTemI='"},  // assets/lazy.js
  };
  std::vector<std::pair<Kind, std::string>> help = scripts;
  // The style hash comes before the script hash: the page's own hashes keep their order and are
  // not grouped by kind.
  help.push_back({Kind::Style, "'sha256-EhlZ5/6dPigH+Uiy/8wVmOZcz1ai1ZCUTSQ4Vm6Pgn8='"});
  help.push_back({Kind::Script, "'sha256-y9pIvTug7174n9n7+yCUk1M35XXy9UAVQB3z7JEe8T4='"});
  const struct {
    std::string page;
    std::vector<std::pair<Kind, std::string>> hashes;
  } kCases[] = {
      {"/index.html", scripts},       {"/docs/index.html", help},
      {"/docs/nonces.html", scripts},  // its scripts and style sheet are files
      {"/assets/app.js", scripts},     // no page
      {"/nowhere.html", scripts},
  };
  for (const auto& c : kCases) {
    std::vector<std::pair<Kind, std::string>> hashes;
    for (const Hash& hash : table.page_hashes(c.page)) {
      hashes.emplace_back(hash.kind, std::string(hash.source));
    }
    EXPECT_EQ(hashes, c.hashes) << c.page;
  }
}

// The fixture's blob with the 32-bit number at `offset` replaced.
std::string with_number(std::size_t offset, std::uint32_t value) {
  // Works on a copy, so the fixture's blob stays intact for the other cases. The offset must leave
  // room for four bytes, as nothing checks it.
  std::string blob(fixture_blob());
  // Writes the lowest byte first: 1'000'000 is 0x000F4240 and becomes the bytes 40 42 0F 00. The
  // cast keeps the low eight bits of each shifted value.
  for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<char>(value >> (8 * i));
  return blob;
}

TEST(Table, RefusesDamagedBlobs) {
  // The fixture's index: a 24-byte header, 9 assets of 84 bytes from offset 24, 2 script
  // hashes of 8 bytes from 780, 3 pages of 16 bytes from 796, 2 page hashes of 12 bytes
  // from 844; its texts start at 868.
  const std::string blob(fixture_blob());
  // Writing the expected counts (9 assets, 2 script hashes, 3 pages, 2 page hashes) must change
  // nothing. If the fixture gains or loses an entry, the test stops here instead of damaging the
  // wrong fields through stale offsets.
  ASSERT_EQ(with_number(8, 9), blob);
  ASSERT_EQ(with_number(12, 2), blob);
  ASSERT_EQ(with_number(16, 3), blob);
  ASSERT_EQ(with_number(20, 2), blob);
  std::string digest = blob;
  // Byte 20 of the first asset's 84-byte record starts its digest, whose 64 characters fill the
  // rest. G is no hexadecimal digit.
  digest[24 + 20] = 'G';
  std::string magic = blob;
  magic[0] = 'k';
  // Offsets are a section's start, plus whole records, plus the field. 24 + 84 + 4 = 112 is the
  // second asset's path length; zero makes that path empty, so it sorts before the first. 796 + 16
  // + 12 = 824 is the second page's hash count, and 3 is more than the 2 there are. The value
  // 0xFFFF'FFFF also probes overflow: adding 1 in 32 bits gives 0, which a careless bounds check
  // would accept. The cuts at 23 and 867 are one byte short of the header and of the index.
  const struct {
    std::string name;
    std::string blob;
    std::string error;
  } kCases[] = {
      {"empty", "", "no header"},
      {"cut in the header", blob.substr(0, 23), "no header"},
      {"another magic", magic, "no header"},
      {"cut in the index", blob.substr(0, 867), "the index runs past the end"},
      {"cut in the stored bytes", blob.substr(0, blob.size() - 1),
       "an asset lies outside the table"},
      {"more assets than the index holds", with_number(8, 1'000'000),
       "the index runs past the end"},
      {"an asset path past the end", with_number(24 + 4, 0xFFFF'FFFF),
       "an asset lies outside the table"},
      {"a path offset that wraps", with_number(24, 0xFFFF'FFFF), "an asset lies outside the table"},
      {"stored bytes past the end", with_number(24 + 12, static_cast<std::uint32_t>(blob.size())),
       "an asset lies outside the table"},
      {"assets out of order", with_number(24 + 84 + 4, 0), "asset paths are out of order"},
      {"a digest that is no digest", digest, "an asset has no digest"},
      {"a script hash past the end", with_number(780 + 4, 0xFFFF'FFFF),
       "a script hash lies outside the table"},
      {"a page path past the end", with_number(796 + 4, 0xFFFF'FFFF),
       "a page lies outside the table"},
      {"pages out of order", with_number(796 + 16 + 4, 0), "page paths are out of order"},
      {"a page with hashes the table lacks", with_number(796 + 16 + 12, 3),
       "a page names hashes the table lacks"},
      {"a page whose hashes wrap", with_number(796 + 16 + 8, 0xFFFF'FFFF),
       "a page names hashes the table lacks"},
      {"a hash of another kind", with_number(844, 2), "a page hash is of no known kind"},
      {"a page hash past the end", with_number(844 + 8, 0xFFFF'FFFF),
       "a page hash lies outside the table"},
  };
  for (const auto& c : kCases) {
    const Result<Table> table = Table::open(c.blob);
    ASSERT_FALSE(table.ok()) << c.name;
    EXPECT_TRUE(table.error().is(error::Kind::Io)) << c.name;
    // The whole text is compared, so a blob refused for a different reason than the case intends
    // fails too.
    EXPECT_EQ(table.error().text(), "damaged asset table: " + c.error) << c.name;
  }
}

TEST(Decompress, RefusesStoredBytesThatAreNotTheFiles) {
  // The asset is copied out of a temporary table; its path and stored bytes are still used below,
  // after that table is gone.
  const Asset app = *fixture_table().find("/assets/app.js");
  const std::string stored(app.stored);
  // The altered bytes are named locals so that they outlive the assets in the cases that refer to
  // them.
  const std::string longer = stored + "x";
  std::string flipped = stored;
  flipped[flipped.size() / 2] ^= 0x20;
  // As long as a SHA-256 in hexadecimal, so the case differs from the real asset in the digest's
  // value, not its form.
  const std::string other_digest(64, '0');
  // The wrong sizes keep the right stream and digest, so the size alone must give them away: one
  // byte too many expected reads as a file cut short, one too few as a file that runs over.
  const struct {
    std::string name;
    Asset asset;
    std::string error;
  } kCases[] = {
      {"nothing stored", {app.path, "", app.size, app.sha256}, "the stored bytes end early"},
      {"cut short",
       {app.path, app.stored.substr(0, 40), app.size, app.sha256},
       "the stored bytes end early"},
      {"followed by more",
       {app.path, longer, app.size, app.sha256},
       "bytes follow the end of the stream"},
      {"a longer file", {app.path, app.stored, app.size + 1, app.sha256}, "shorter than its file"},
      {"a shorter file", {app.path, app.stored, app.size - 1, app.sha256}, "longer than its file"},
      {"another digest", {app.path, app.stored, app.size, other_digest}, "not the file's bytes"},
  };
  for (const auto& c : kCases) {
    const Result<std::string> bytes = decompress(c.asset);
    ASSERT_FALSE(bytes.ok()) << c.name;
    EXPECT_TRUE(bytes.error().is(error::Kind::Io)) << c.name;
    EXPECT_EQ(bytes.error().text(), "damaged asset /assets/app.js: " + c.error) << c.name;
  }
  // A changed bit anywhere is caught, by the decoder or by the digest.
  const Result<std::string> bytes = decompress({app.path, flipped, app.size, app.sha256});
  ASSERT_FALSE(bytes.ok());
  EXPECT_TRUE(bytes.error().is(error::Kind::Io));
  // Only the prefix is fixed, since the cause named after it depends on which check meets the
  // flipped bit first.
  EXPECT_TRUE(bytes.error().text().starts_with("damaged asset /assets/app.js: "))
      << bytes.error().debug();
}

}  // namespace
}  // namespace kimbet::main::embedded::testing
