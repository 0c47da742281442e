// The package as a whole: every part declared and readable, every reference resolved, and
// relationship ids that stay unique while several exports run at once.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"
#include "pictures/encoders.h"
#include "png/png.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

using testing::all;
using testing::count;
using testing::first;

// Read as binary so that line endings reach the parser as they are in the file. A file that cannot
// be opened gives an empty string and no error.
std::string fixture(const char* name) {
  std::ifstream in(std::filesystem::path(KIMBET_FIXTURES) / "word" / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The date is a fixed argument, so the result does not depend on the day the test runs.
testing::Package full_package(const char* name, const char* language, const char* template_id) {
  const templates::Look look =
      templates::Look::create(language, templates::find(template_id), "2025-03-04");
  const Images images = {{"chart.png", *png::encode(pictures::testing::pattern(64, 32))}};
  return testing::package_of(fixture(name), look, images, language);
}

// Each case pairs a language with a template, so the same checks run over four different looks.
// They follow references in both directions: from declarations to parts, and from the body to
// relationships, styles and numbering.
TEST(WordPackage, EveryPartIsDeclaredAndEveryReferenceResolves) {
  for (const auto& [name, language, template_id] : {std::tuple{"en.md", "en-US", "default"},
                                                    {"zh.md", "zh-CN", "china-gbt9704"},
                                                    {"ar.md", "ar-SA", "arabic-letter"},
                                                    {"th.md", "th-TH", "thai-official"}}) {
    SCOPED_TRACE(name);
    const testing::Package package = full_package(name, language, template_id);
    ASSERT_FALSE(package.order.empty());
    EXPECT_EQ(package.order.front(), "[Content_Types].xml");

    // Every part but the pictures is XML, declared by its own content type or by the
    // relationships' extension.
    const auto types = package.xml("[Content_Types].xml");
    std::set<std::string> declared;
    // Part names are declared with a leading slash and stored in the archive without one, so
    // "/word/document.xml" is cut to "word/document.xml" before comparing.
    for (const std::string& part : all(types, "/Types/Override/@PartName"))
      declared.insert(part.substr(1));
    for (const std::string& part : package.order) {
      if (part.starts_with("word/media/")) {
        EXPECT_TRUE(part.ends_with(".png")) << part;
        continue;
      }
      package.xml(part);
      if (!part.ends_with(".rels") && part != "[Content_Types].xml") {
        EXPECT_TRUE(declared.count(part)) << part << " has no content type";
      }
    }
    // The other direction: a content type declared for a part that was not written fails as well.
    for (const std::string& part : declared) EXPECT_TRUE(package.parts.count(part)) << part;
    EXPECT_EQ(first(types, "/Types/Default[@Extension='png']/@ContentType"), "image/png");

    // The package's and the document's relationships lead to parts that exist.
    for (const std::string& target : all(package.xml("_rels/.rels"), "//Relationship/@Target"))
      EXPECT_TRUE(package.parts.count(target)) << target;
    const auto relationships = package.xml("word/_rels/document.xml.rels");
    std::set<std::string> ids;
    for (const pugi::xpath_node& found : relationships.select_nodes("//Relationship")) {
      // The insert reports false for an id already in the set, so this both collects the ids for
      // the check on the body and catches duplicates.
      const pugi::xml_node relationship = found.node();
      EXPECT_TRUE(ids.insert(relationship.attribute("Id").value()).second)
          << relationship.attribute("Id").value();
      const std::string target = relationship.attribute("Target").value();
      // External targets are addresses and not parts, and only links may have them. Where the mode
      // is absent, pugixml gives an empty string and the target counts as internal.
      if (std::string_view(relationship.attribute("TargetMode").value()) == "External") {
        EXPECT_TRUE(
            std::string_view(relationship.attribute("Type").value()).ends_with("/hyperlink"));
      } else {
        // Targets here are relative to the folder of the document part, so "media/a.png" is looked
        // up as "word/media/a.png".
        EXPECT_TRUE(package.parts.count("word/" + target)) << target;
      }
    }
    const auto body = package.xml("word/document.xml");
    const std::vector<std::string> referenced = all(body, "//@r:id | //@r:embed");
    // Without a reference in the body the loop below would pass without checking anything.
    EXPECT_FALSE(referenced.empty());
    for (const std::string& id : referenced) EXPECT_TRUE(ids.count(id)) << id;

    // Paragraphs name defined styles and numbering (the rule's style is left undefined).
    std::set<std::string> styles;
    for (const std::string& style : all(package.xml("word/styles.xml"), "//w:style/@w:styleId"))
      styles.insert(style);
    for (const std::string& style : all(body, "//w:pStyle/@w:val | //w:rStyle/@w:val")) {
      if (style == "KimbetRule") continue;
      EXPECT_TRUE(styles.count(style)) << style;
    }
    std::set<std::string> numbering;
    for (const std::string& id : all(package.xml("word/numbering.xml"), "//w:num/@w:numId"))
      numbering.insert(id);
    for (const std::string& id : all(body, "//w:numId/@w:val"))
      EXPECT_TRUE(numbering.count(id)) << id;
    // Numbering definitions come before the instances that refer to them.
    EXPECT_EQ(count(package.xml("word/numbering.xml"), "//w:num/following-sibling::w:abstractNum"),
              0u);
  }
}

// With no blocks the body holds only its section properties. The entry is picked by position, so
// adding a part or changing their order means changing the count and the index here.
TEST(WordPackage, AnEmptyDocumentIsAPackageToo) {
  std::vector<messages::Message> warnings;
  const auto bytes = write({}, {}, testing::look_of("en"), warnings);
  ASSERT_TRUE(bytes.ok()) << bytes.error().debug();
  const auto entries = testing::unzip(*bytes);
  ASSERT_EQ(entries.size(), 10u);
  const auto body = testing::xml_of(entries[4].second);
  EXPECT_EQ(entries[4].first, "word/document.xml");
  EXPECT_EQ(count(body, "/w:document/w:body/*"), 1u);
  EXPECT_EQ(count(body, "/w:document/w:body/w:sectPr"), 1u);
}

// Exports on several workers at once: each package's relationship ids are its own.
TEST(WordConcurrency, ExportsOnSeveralThreadsNeverShareRelationshipIds) {
  const Images images = {{"a.png", *png::encode(pictures::testing::pattern(8, 8))}};
  // Two pictures and two links, so each package should have four ids of its own.
  const std::vector<model::Node> nodes =
      testing::model_of("![a](a.png) [x](https://x.example) ![a](a.png) [y](https://y.example)\n");
  const templates::Look look = testing::look_of("en");
  constexpr int kThreads = 4;
  constexpr int kExports = 8;
  // One slot for each export, made before the threads start. Each thread writes only its own
  // slots, t * 8 + e, so thread 1 with export 3 fills slot 11, and no lock is needed. The nodes,
  // images and look are shared but only read.
  std::vector<std::vector<std::string>> packages(kThreads * kExports);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread's number is captured by value, because the loop goes on changing t while the
    // threads run.
    threads.emplace_back([&, t] {
      for (int e = 0; e < kExports; ++e) {
        std::vector<messages::Message> warnings;
        const auto bytes = write(nodes, images, look, warnings);
        // A failed export leaves its slot empty, which the size check on the main thread reports
        // once all have finished.
        if (bytes.ok()) packages[t * kExports + e].push_back(*bytes);
      }
    });
  }
  // All threads are joined before the slots are read.
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> seen;
  for (const auto& written : packages) {
    ASSERT_EQ(written.size(), 1u);
    for (const auto& [name, content] : testing::unzip(written.front())) {
      if (name != "word/_rels/document.xml.rels") continue;
      const auto ids = all(testing::xml_of(content),
                           "//Relationship[starts-with(@Id,'rIdImage') or "
                           "starts-with(@Id,'rIdHyperlink')]/@Id");
      EXPECT_EQ(ids.size(), 4u);
      // The set spans all 32 packages, so an id repeated anywhere among the 128 fails, not only
      // one repeated within a package.
      for (const std::string& id : ids) EXPECT_TRUE(seen.insert(id).second) << id;
    }
  }
}

}  // namespace
}  // namespace kimbet::conversion::word
