/*
 * Checks the front matter written on top of a site's post and the parting of an existing block
 * from the text. `part` yields the block's fence and lines plus the offset where the body starts,
 * and `front_matter` takes such a block, or none, and returns the finished text. The fence decides
 * the syntax: `---` writes `key: value`, `+++` writes `key = value`.
 */
#include <gtest/gtest.h>

#include "publish/site/front_matter.h"

namespace kimbet::publish::site {
namespace {

TEST(SiteFrontMatter, NewYamlBlockInKeyOrder) {
  EXPECT_EQ(front_matter(std::nullopt, "hello", "2024-05-01", std::nullopt),
            "---\ntitle: \"hello\"\ndate: 2024-05-01\ntags: []\n---\n");
  EXPECT_EQ(front_matter(std::nullopt, "hello", "2024-05-01", true),
            "---\ntitle: \"hello\"\ndate: 2024-05-01\ndraft: true\ntags: []\n---\n");
  EXPECT_EQ(front_matter(std::nullopt, "hello", "2024-05-01", false),
            "---\ntitle: \"hello\"\ndate: 2024-05-01\ndraft: false\ntags: []\n---\n");
}

TEST(SiteFrontMatter, TitleIsAJsonString) {
  EXPECT_EQ(front_matter(std::nullopt, "say \"hi\"\\\t\x01", "2024-05-01", std::nullopt),
            "---\ntitle: \"say \\\"hi\\\"\\\\\\t\\u0001\"\ndate: 2024-05-01\ntags: []\n---\n");
}

TEST(SiteFrontMatter, TomlKeepsTitleAndTagsAndReplacesTheDate) {
  // An existing title stays and the passed one is ignored, while the date is replaced where it
  // stands. Keys that are lacking follow at the end in the order title, date, draft, tags.
  const Block block{"+++", {"title = \"Mine\"", "date = 2020-01-01", "weight = 3"}};
  EXPECT_EQ(
      front_matter(block, "ignored", "2024-05-01", false),
      "+++\ntitle = \"Mine\"\ndate = 2024-05-01\nweight = 3\ndraft = false\ntags = []\n+++\n");
  const Block tagged{"+++", {"tags = [\"a\"]"}};
  EXPECT_EQ(front_matter(tagged, "T", "2024-05-01", std::nullopt),
            "+++\ntags = [\"a\"]\ntitle = \"T\"\ndate = 2024-05-01\n+++\n");
}

TEST(SiteFrontMatter, AReplacedValueLosesItsContinuationsUpToAnEmptyLine) {
  // The indented lines and the list item after `draft:` belong to the old value and go with it.
  // The empty line ends that run, so `  kept` survives, and `tags` keeps its item because its
  // value is not replaced.
  const Block block{"---", {"draft:", "  - yes", "- no", "\tmore", "", "  kept", "tags:", "  - a"}};
  EXPECT_EQ(front_matter(block, "T", "2024-05-01", true),
            "---\ndraft: true\n\n  kept\ntags:\n  - a\ntitle: \"T\"\ndate: 2024-05-01\n---\n");
}

TEST(SiteFrontMatter, KeysAreFoundTrimmedUnquotedAndExactly) {
  // Only the quoted `"date"` is the key sought, and it is written back without quotes. The later
  // `date: second` stays, since the first match alone is replaced.
  const Block block{"---",
                    {"# date: comment", " date: indented", "-date: item", "Date: other case",
                     "\"date\" : 1999-01-01", "'title': kept", "date: second"}};
  EXPECT_EQ(front_matter(block, "T", "2024-05-01", std::nullopt),
            "---\n# date: comment\n date: indented\n-date: item\nDate: other case\n"
            "date: 2024-05-01\n'title': kept\ndate: second\ntags: []\n---\n");
}

TEST(SiteFrontMatter, PartingFindsTheBlockAtTheTop) {
  struct Case {
    std::string text;
    std::optional<Block> block;
    std::size_t body;
  };
  // The offsets count bytes, line ends included. In the first case the three block lines take 4 +
  // 5 + 4 = 13 and the two empty lines after them are skipped too, giving 15. A block that is
  // never closed is no block, and the body then starts at 0.
  const Case cases[] = {
      {"---\na: 1\n---\n\n\nBody", Block{"---", {"a: 1"}}, 15},
      {"---  \r\na: 1\r\n---\r\nBody", Block{"---", {"a: 1"}}, 18},
      {"---\na: 1\n...\nBody", Block{"---", {"a: 1"}}, 13},
      {"+++\na = 1\n...\n+++ \n", Block{"+++", {"a = 1", "..."}}, 19},
      {"---\na: 1\n--- \t\r\n", Block{"---", {"a: 1"}}, 16},
      {"---\n---", Block{"---", {}}, 7},
      {"---\na: 1\n", std::nullopt, 0},
      {"---", std::nullopt, 0},
      {" ---\na\n---\n", std::nullopt, 0},
      {"# Title\n---\n", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Parted parted = part(c.text);
    EXPECT_EQ(parted.block, c.block);
    EXPECT_EQ(parted.body, c.body);
  }
}

}  // namespace
}  // namespace kimbet::publish::site
