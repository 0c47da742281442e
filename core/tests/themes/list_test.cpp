// Reading theme folders: which folders are themes, what a manifest, a sheet and a fonts
// folder give, the limits, and odd folders that must be skipped or reported.

#include "themes/list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "support/base64.h"

namespace kimbet::themes {
namespace {

using kimbet::testing::put;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The names of a folder in the order the system lists them.
std::vector<std::string> listing_order(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The order is whatever the file system gives, so tests that depend on it read it here and do
  // not assume sorted names.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

std::vector<std::string> ids(const std::vector<Theme>& themes) {
  std::vector<std::string> out;
  for (const Theme& theme : themes) out.push_back(theme.id);
  return out;
}

// std::string(n, c) repeats a single byte; this repeats a whole character such as é, which takes
// two.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Turns the optional problem into plain text, so that a table row can expect "no problem" like any
// other result.
std::string detail(const Theme& theme) {
  return theme.problem ? theme.problem->display() : "no problem";
}

// Gives each test a scratch root with an empty themes folder, which theme() fills and only() reads
// back through list().
class Listing : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(themes); }

  // A theme folder holding `manifest` as its theme.json.
  std::filesystem::path theme(const std::string& id, const std::string& manifest = "{}") {
    // Calling this again with the same id replaces the manifest and leaves the rest of the folder
    // alone, which the table tests use to try many manifests on one theme.
    const std::filesystem::path folder = themes / id;
    std::filesystem::create_directories(folder);
    put(folder / "theme.json", manifest);
    return folder;
  }

  // The one theme listed; a failure when there is not exactly one.
  Theme only() {
    // Lists afresh on each call, so a call made after a file was changed sees the change.
    const std::vector<Theme> all = list(scratch.root());
    if (all.size() != 1) {
      ADD_FAILURE() << all.size() << " themes listed";
      // ADD_FAILURE does not stop the test, and front() on an empty vector would be undefined.
      return {};
    }
    return all.front();
  }

  kimbet::testing::Scratch scratch;
  const std::filesystem::path themes = scratch / "themes";
};

TEST_F(Listing, OnlyFoldersWithAnIdAndARegularUtf8Manifest) {
  theme("Ночь");
  theme("paper_2-b");
  theme(".hidden");
  theme("with space");
  // The byte FF never occurs in UTF-8, so this folder name cannot be an id.
  theme("bad\xFF");
  std::filesystem::create_directories(themes / "no-manifest");
  put(themes / "file", "{}");
  // The folder and the link to it are both listed, each under its own name.
  std::filesystem::create_symlink(theme("target"), themes / "linked");
  std::filesystem::create_symlink(scratch / "nowhere", themes / "dangling");
  // The lone byte E9 is Latin-1 and not UTF-8. Such a manifest drops the folder from the list,
  // unlike UTF-8 text that is bad JSON, which is listed with a problem.
  put(theme("latin1", "") / "theme.json", "{\"name\":\"caf\xE9\"}");
  std::filesystem::create_directories(themes / "manifest-folder" / "theme.json");
  std::filesystem::create_directories(themes / "fifo");
  // Opening a FIFO to read normally waits for a writer, and none comes here, so a reader that did
  // not look at the file type first could hang.
  ASSERT_EQ(::mkfifo((themes / "fifo" / "theme.json").c_str(), 0600), 0);
  // The manifest has to go first, as a link cannot be created over an existing name.
  std::filesystem::remove(theme("zeros") / "theme.json");
  // Reading /dev/zero never reaches an end, so following this link as if it were a plain file
  // would not finish.
  std::filesystem::create_symlink("/dev/zero", themes / "zeros" / "theme.json");

  EXPECT_THAT(ids(list(scratch.root())),
              UnorderedElementsAre("Ночь", "paper_2-b", "target", "linked"));
}

TEST_F(Listing, NoThemesFolderListsNothing) {
  // Works because the folder is still empty; remove() does not delete a folder with contents.
  std::filesystem::remove(themes);
  EXPECT_TRUE(list(scratch.root()).empty());
  put(themes, "a file where the folder would be");
  EXPECT_TRUE(list(scratch.root()).empty());
}

TEST_F(Listing, ManifestsThatDoNotReadAreListedWithTheReason) {
  // The reasons are compared word for word, positions included. In the row that repeats name, the
  // closing quote of the second key is the 18th character, hence column 18; in "{} x" the stray x
  // is the fourth.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n", "EOF while parsing a value at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{\"name\":\"a\"", "EOF while parsing an object at line 1 column 11"},
      {"[]", "invalid type: sequence, expected struct Manifest at line 1 column 2"},
      {"null", "invalid type: unit value, expected struct Manifest at line 1 column 4"},
      {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
      {R"({"fonts":{"code":"a","code":"b"}})", "duplicate field `code` at line 1 column 27"},
      {R"({"tokens":{"ink":"#000","ink":"#111"}})", "duplicate field `ink` at line 1 column 29"},
      {R"({"dark":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 13"},
      {R"({"tokens":["x"]})", "invalid type: sequence, expected a map at line 1 column 15"},
      {R"({"tokens":{"ink":1}})",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {R"({"fonts":["a"]})", "invalid type: sequence, expected struct Fonts at line 1 column 14"},
  };
  for (const auto& [manifest, reason] : cases) {
    theme("broken", manifest);
    // A good sheet lies beside the broken manifest, so the empty css below shows that the sheet is
    // not used when the manifest fails.
    put(themes / "broken" / "theme.css", "p{color:red}");
    const Theme listed = only();
    // With no readable name the theme goes by its folder's name.
    EXPECT_EQ(listed.name, "broken") << manifest;
    EXPECT_TRUE(listed.css.empty()) << manifest;
    EXPECT_TRUE(listed.tokens.empty()) << manifest;
    ASSERT_TRUE(listed.problem) << manifest;
    EXPECT_EQ(*listed.problem, messages::Message("backend.themeManifest").value("detail", reason))
        << manifest << ": " << detail(listed);
  }
}

TEST_F(Listing, AManifestOverOneMebibyteIsNotRead) {
  // Two bytes of JSON and 1,048,574 spaces make exactly 1,048,576 bytes, which is still read; one
  // more space below puts it over the limit.
  theme("big", "{}" + std::string(1'048'574, ' '));
  EXPECT_EQ(only().problem, std::nullopt);
  theme("big", "{}" + std::string(1'048'575, ' '));
  const Theme big = only();
  EXPECT_EQ(big.name, "big");
  EXPECT_EQ(
      big.problem,
      messages::Message("backend.limit").value("subject", "theme.json").value("limit", "1 MiB"));
}

TEST_F(Listing, ManifestValuesAndWhatWasRefused) {
  struct Case {
    std::string manifest;
    std::string name;
    std::map<std::string, std::string> tokens;
    Fonts fonts;
    std::string problem;
  };
  // Names are trimmed, cut to 60 characters (61 of é leave 60, which is 120 bytes) and replaced by
  // the folder name when blank. Refused tokens are reported by their stripped names in the order
  // of the keys as written: "-" sorts before "--", whose stripped name is empty, so the detail
  // reads "-, , c". The colour red is refused even under a good name. Each refused font adds the
  // word fonts once, and unknown fields are passed over.
  const Case cases[] = {
      {R"({"name":"  Ink  ","dark":true})", "Ink", {}, {}, "no problem"},
      {R"({"name":"   "})", "folder", {}, {}, "no problem"},
      {R"({"name":"\u2003Ink\u3000"})", "Ink", {}, {}, "no problem"},
      {"{\"name\":\"" + std::string(70, 'n') + "\"}", std::string(60, 'n'), {}, {}, "no problem"},
      {"{\"name\":\"" + repeated("é", 61) + "\"}", repeated("é", 60), {}, {}, "no problem"},
      {R"({"tokens":{"--paper":" #fff ","Ink":"#000","line2":"#111","rule":"red"}})",
       "folder",
       {{"paper", "#fff"}},
       {},
       "backend.themeFields detail=Ink, line2, rule"},
      {R"({"tokens":{"--ink":"#000","ink":"#111"}})",
       "folder",
       {{"ink", "#111"}},
       {},
       "no problem"},
      {R"({"tokens":{"--":"#000","a":"#111"}})",
       "folder",
       {{"a", "#111"}},
       {},
       "backend.themeFields detail="},
      {R"({"tokens":{"--":"#000","-":"red","b":"#111","c":"x"}})",
       "folder",
       {{"b", "#111"}},
       {},
       "backend.themeFields detail=-, , c"},
      {R"j({"fonts":{"interface":"\"Inter\", sans-serif","writing":"a;b","code":"c(d)"}})j",
       "folder",
       {},
       {"\"Inter\", sans-serif", "", ""},
       "backend.themeFields detail=fonts, fonts"},
      {R"({"tokens":{"X":"#000"},"fonts":{"writing":" Lora "},"ignored":[1]})",
       "folder",
       {},
       {"", " Lora ", ""},
       "backend.themeFields detail=X"},
  };
  for (const Case& c : cases) {
    // Rewrites the same folder for each row, so only() still finds a single theme.
    theme("folder", c.manifest);
    const Theme listed = only();
    EXPECT_EQ(listed.name, c.name) << c.manifest;
    EXPECT_EQ(listed.tokens, c.tokens) << c.manifest;
    EXPECT_EQ(listed.fonts, c.fonts) << c.manifest;
    EXPECT_EQ(detail(listed), c.problem) << c.manifest;
  }
  theme("dark", R"({"dark":true})");
  // Leaves the dark theme as the only one, as only() requires.
  std::filesystem::remove_all(themes / "folder");
  EXPECT_TRUE(only().dark);
}

TEST_F(Listing, StyleSheetsCleanedUpToTheirLimit) {
  // The refused token puts a problem there from the start, so the checks below can tell whether a
  // sheet adds to it.
  const auto folder = theme("ink", R"({"tokens":{"Bad":"#000"}})");
  EXPECT_EQ(only().css, "");
  EXPECT_EQ(detail(only()), "backend.themeFields detail=Bad");

  put(folder / "theme.css", "p{color:red}");
  EXPECT_EQ(only().css, "[data-theme='ink'] .ProseMirror p {\n  color: red;\n}\n");

  const std::string rule = "p{color:red}";
  // Padded with spaces to exactly 131,072 bytes, the largest sheet accepted; the rule takes 12 of
  // them. One byte more, below, and the sheet is dropped and named in the problem.
  put(folder / "theme.css", rule + std::string(131'072 - rule.size(), ' '));
  EXPECT_EQ(detail(only()), "backend.themeFields detail=Bad");
  EXPECT_FALSE(only().css.empty());
  put(folder / "theme.css", rule + std::string(131'073 - rule.size(), ' '));
  EXPECT_EQ(only().css, "");
  EXPECT_EQ(detail(only()), "backend.themeFields detail=Bad, theme.css");

  put(folder / "theme.css", "p{content:'\xFF'}");  // not UTF-8: as if there were none
  EXPECT_EQ(only().css, "");
  EXPECT_EQ(detail(only()), "backend.themeFields detail=Bad");

  std::filesystem::remove(folder / "theme.css");
  // A sheet that is no regular file counts as absent: no css, and nothing added to the problem.
  std::filesystem::create_symlink("/dev/zero", folder / "theme.css");
  EXPECT_EQ(only().css, "");
  EXPECT_EQ(detail(only()), "backend.themeFields detail=Bad");
}

TEST_F(Listing, SortedByLowerCasedNamesKeepingTheListingOrderOfEqualOnes) {
  theme("one", R"({"name":"b"})");
  theme("two", R"({"name":"A"})");
  theme("three", R"({"name":"Émile"})");
  theme("four", R"({"name":"émile"})");
  theme("five", R"({"name":"ΣΑΣ"})");
  // The two names are equal once lower-cased, so their order comes from the directory listing. If
  // just ASCII were lower-cased, É would sort before é whatever the listing said.
  std::vector<std::string> same;  // "four" and "three" in the listing's order
  for (const std::string& name : listing_order(themes))
    if (name == "three" || name == "four") same.push_back(name);
  const std::vector<std::string> expected = {"two", "one", same[0], same[1], "five"};
  EXPECT_EQ(ids(list(scratch.root())), expected);
}

TEST_F(Listing, AtMostTheFirstHundredFoldersAreExamined) {
  // 150 folders, every third one no theme: those count toward the hundred as well.
  for (int i = 0; i < 150; ++i) {
    const std::string name = "t" + std::to_string(i);
    // A third of the folders have no manifest. The themes all share one name, so sorting leaves
    // them in listing order and the result can be compared with the listing itself.
    if (i % 3 == 0)
      std::filesystem::create_directories(themes / name);
    else
      theme(name, R"({"name":"same"})");
    put(themes / ("file" + std::to_string(i)), "{}");  // files do not count
  }
  std::vector<std::string> expected;
  int folders = 0;
  for (const std::string& name : listing_order(themes)) {
    if (name.starts_with("file")) continue;
    // Counted before asking whether the folder is a theme, since a folder without a manifest uses
    // up a place too.
    if (++folders > 100) break;
    // The number after the t tells which folders were made without a manifest: "t42" divides by 3
    // and is left out.
    if (std::stoi(name.substr(1)) % 3 != 0) expected.push_back(name);
  }
  EXPECT_EQ(ids(list(scratch.root())), expected);
}

// Extends the listing fixture with one theme, "ink", that has an empty fonts folder for the tests
// to fill.
class Fonts : public Listing {
 protected:
  void SetUp() override {
    // An override replaces the base version, so the themes folder has to be set up by calling it
    // here.
    Listing::SetUp();
    fonts = theme("ink") / "fonts";
    std::filesystem::create_directories(fonts);
  }
  std::vector<std::string> families() {
    std::vector<std::string> out;
    // Keeps the order of the faces, which the test of the first eight entries relies on.
    for (const auto& [family, source] : only().faces) out.push_back(family);
    return out;
  }
  std::filesystem::path fonts;
};

TEST_F(Fonts, OnlyRegularWoff2FilesWithAFamilyNameUpToFourMebibytes) {
  // The folder gets exactly eight entries, as many as are looked at; a ninth could push out an
  // expected font, depending on the listing order. The upper-case extension is refused, as are a
  // dot or semicolon in the family name. "Exact" has 4 MiB to the byte and "Over" one byte more.
  put(fonts / "Lora.woff2", "wOF2 lora");
  put(fonts / "Caps.WOFF2", "wOF2");
  put(fonts / "Two.dots.woff2", "wOF2");
  put(fonts / "Semi;colon.woff2", "wOF2");
  put(fonts / "Exact.woff2", std::string(4'194'304, 'x'));
  put(fonts / "Over.woff2", std::string(4'194'305, 'x'));
  ASSERT_EQ(::mkfifo((fonts / "Fifo.woff2").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", fonts / "Zero.woff2");
  const Theme listed = only();
  EXPECT_THAT(families(), UnorderedElementsAre("Lora", "Exact"));
  for (const auto& [family, source] : listed.faces) {
    if (family == "Lora") {
      // The nine bytes of the file give twelve base64 characters, with no padding.
      EXPECT_EQ(source, "data:font/woff2;base64,d09GMiBsb3Jh");
    }
  }
  // Files that are passed over leave no problem behind.
  EXPECT_EQ(listed.problem, std::nullopt);
}

TEST_F(Fonts, OnlyTheFirstEightEntriesAreLookedAt) {
  for (int i = 0; i < 8; ++i) put(fonts / ("note" + std::to_string(i) + ".txt"), "");
  put(fonts / "Late.woff2", "wOF2");
  const std::vector<std::string> order = listing_order(fonts);
  // With nine entries, one falls outside the first eight, and the file system decides which. The
  // iterator at 8 doubles as the "not found" result.
  const bool late_among_eight =
      std::find(order.begin(), order.begin() + 8, "Late.woff2") != order.begin() + 8;
  EXPECT_EQ(families().size(), late_among_eight ? 1u : 0u);

  // Empties the folder so that the nine fonts written next are its only entries.
  for (const auto& name : order) std::filesystem::remove(fonts / name);
  for (int i = 0; i < 9; ++i) put(fonts / ("F" + std::to_string(i) + ".woff2"), "wOF2");
  std::vector<std::string> first_eight;
  // The first two characters, such as F0, are the family name without its extension.
  for (const auto& name : listing_order(fonts)) first_eight.push_back(name.substr(0, 2));
  first_eight.resize(8);
  EXPECT_EQ(families(), first_eight);
}

TEST_F(Fonts, ARealFontComesBackByteForByte) {
  const auto source = scratch / "Noto Sans.ttf";
  std::filesystem::copy_file(KIMBET_SYSTEM_FONT, source);
  const std::string command =
      std::string(KIMBET_WOFF2_COMPRESS) + " '" + source.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string woff2 = kimbet::testing::take(scratch / "Noto Sans.woff2");
  ASSERT_TRUE(woff2.starts_with("wOF2"));
  std::filesystem::copy_file(scratch / "Noto Sans.woff2", fonts / "Noto Sans.woff2");

  const Theme listed = only();
  ASSERT_EQ(listed.faces.size(), 1u);
  EXPECT_EQ(listed.faces[0].first, "Noto Sans");
  const std::string prefix = "data:font/woff2;base64,";
  ASSERT_TRUE(listed.faces[0].second.starts_with(prefix));
  // Decoding what follows the prefix must give back the compressed file, byte for byte.
  EXPECT_EQ(support::base64_decode(listed.faces[0].second.substr(prefix.size())), woff2);
}

TEST_F(Fonts, OneListingHoldsAtMostSixtyFourMebibytesOfFaces) {
  // Two themes of eight fonts of 4 MiB: the first listed keeps all eight; of the second
  // only three more data URLs of 5,592,431 bytes fit in 64 MiB, and it says so.
  const auto full = scratch / "full.woff2";
  // A file of 4,194,304 bytes becomes 5,592,408 base64 characters, and the 23 of the prefix make
  // 5,592,431. Eleven such URLs fit in 67,108,864 bytes; twelve would take 67,109,172, which is
  // 308 too many.
  put(full, std::string(4'194'304, 'f'));
  const auto other = theme("other") / "fonts";
  std::filesystem::create_directories(other);
  for (int i = 0; i < 8; ++i) {
    // Hard links give sixteen regular files that share one 4 MiB file on disk.
    std::filesystem::create_hard_link(full, fonts / ("F" + std::to_string(i) + ".woff2"));
    std::filesystem::create_hard_link(full, other / ("F" + std::to_string(i) + ".woff2"));
  }
  const std::vector<Theme> listed = list(scratch.root());
  ASSERT_EQ(listed.size(), 2u);
  // The shared limit is used up in the order the folders are listed, not in the sorted order of
  // the result, so the theme that keeps all its fonts has to be looked up here.
  const std::string first = listing_order(themes)[0];
  for (const Theme& theme : listed) {
    if (theme.id == first) {
      EXPECT_EQ(theme.faces.size(), 8u);
      EXPECT_EQ(theme.problem, std::nullopt);
    } else {
      EXPECT_EQ(theme.faces.size(), 3u);
      EXPECT_EQ(detail(theme), "backend.themeFields detail=fonts");
    }
  }
}

}  // namespace
}  // namespace kimbet::themes
