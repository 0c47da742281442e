// Heading lists, anchors and the table of contents.

#include <gtest/gtest.h>

#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "describe.h"

namespace kimbet::conversion::model {
namespace {

// Parses Markdown for the tests below. The result is dereferenced without a check, so a text that
// parse refuses must not be passed here; the notices are dropped.
std::vector<Node> doc(const std::string& markdown) {
  std::vector<messages::Message> notices;
  return *parse(markdown, notices);
}

TEST(Anchors, Slugs) {
  EXPECT_EQ(anchor("Hello, World!"), "hello-world");
  // The literals are split because a hex escape takes in every hex digit after it: the c of "code"
  // and the last e would otherwise join the escape before them.
  EXPECT_EQ(anchor("\xC3\x9Cn\xC3\xAF"
                   "code Stra\xC3\x9F"
                   "e"),
            "\xC3\xBCn\xC3\xAF"
            "code-stra\xC3\x9F"
            "e");
  // Each space gives its own hyphen, so runs are not collapsed, and a leading or trailing space is
  // not trimmed either.
  EXPECT_EQ(anchor("a  b"), "a--b");
  EXPECT_EQ(anchor("snake_case"), "snake_case");
  // A text of punctuation alone leaves an empty anchor.
  EXPECT_EQ(anchor("???"), "");
  EXPECT_EQ(anchor(" Lead-in "), "-lead-in-");
  EXPECT_EQ(anchor("\xE6\x97\xA5\xE6\x9C\xAC 2"), "\xE6\x97\xA5\xE6\x9C\xAC-2");
}

TEST(Anchors, RepeatedTextsAreNumbered) {
  auto run = [](std::vector<std::string> texts) { return anchors(texts); };
  // "A 1" slugs to a-1, which the second "A" already holds, so it becomes a-1-1; the last "A" goes
  // on to a-2.
  EXPECT_EQ(run({"A", "A", "A 1", "A"}), (std::vector<std::string>{"a", "a-1", "a-1-1", "a-2"}));
  // A number already taken by a literal text is skipped: the third entry cannot be notes-1.
  EXPECT_EQ(run({"Notes", "Notes-1", "Notes"}),
            (std::vector<std::string>{"notes", "notes-1", "notes-2"}));
  // An empty slug is numbered like others, which makes the second one "-1".
  EXPECT_EQ(run({"???", "???"}), (std::vector<std::string>{"", "-1"}));
}

TEST(Headings, ListsNestedHeadingsButNotHeadingsInHeadings) {
  std::vector<Node> nodes = doc("# One\n> ## Two\n- ### Three");
  std::vector<HeadingEntry> entries = headings(nodes);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1], (HeadingEntry{"Two", 2, "two"}));
  EXPECT_EQ(entries[2], (HeadingEntry{"Three", 3, "three"}));

  // Built by hand to put a heading directly inside another. The inner one must not be listed, and
  // the outer one, having no id, is listed with an empty string.
  std::vector<Node> inner;
  inner.push_back(Node::heading(HeadingData{2, "x", {}, {}}, {Node::text("in")}));
  std::vector<Node> outer;
  outer.push_back(Node::heading(HeadingData{1, std::nullopt, {}, {}}, std::move(inner)));
  EXPECT_EQ(headings(outer).size(), 1u);
  EXPECT_EQ(headings(outer)[0].id, "");

  // With fewer anchors than headings, the heading left over keeps no id.
  assign_anchors(outer, std::vector<std::string>{});
  EXPECT_FALSE(outer[0].heading().id.has_value());
}

// With html set, the list is wrapped in a nav element and its entries link to the anchors; without
// it, entries are plain text.
struct TocCase {
  const char* markdown;
  bool html;
  const char* model;
};

class TocCases : public ::testing::TestWithParam<TocCase> {};

TEST_P(TocCases, ReplacesTheMarker) {
  std::vector<Node> nodes = doc(GetParam().markdown);
  toc(nodes, GetParam().html);
  EXPECT_EQ(testing::describe(nodes), GetParam().model);
}

// The smallest heading level present is the outermost list, so A at level 2 is a top entry beside
// C. A skipped level still adds a list: B at level 3 under A at level 1 sits two lists deeper.
// When a deeper heading comes first, it gets an item holding just a nested list. Each marker is
// replaced, and without headings it vanishes.
INSTANTIATE_TEST_SUITE_P(
    Toc, TocCases,
    ::testing::Values(
        TocCase{"[toc]\n## A\n### B\n## C", true,
                "Html\"<nav "
                "class=\"toc\">\n\",List[Item[Link(#a)[Text\"A\"],List[Item[Link(#b)[Text\"B\"]]]],"
                "Item[Link(#c)[Text\"C\"]]],Html\"</nav>\n\",Heading(2 #a)[Text\"A\"],Heading(3 "
                "#b)[Text\"B\"],"
                "Heading(2 #c)[Text\"C\"]"},
        TocCase{"[toc]\n# A\n### B", false,
                "List[Item[Text\"A\",List[Item[List[Item[Text\"B\"]]]]]],Heading(1 #a)[Text\"A\"],"
                "Heading(3 #b)[Text\"B\"]"},
        TocCase{"[toc]\n## A\n# B", false,
                "List[Item[List[Item[Text\"A\"]]],Item[Text\"B\"]],Heading(2 "
                "#a)[Text\"A\"],Heading(1 #b)[Text\"B\"]"},
        TocCase{"[toc]\n\ntext", true, "Paragraph[Text\"text\"]"},
        TocCase{"[toc]\n\n# A\n\n[toc]", false,
                "List[Item[Text\"A\"]],Heading(1 #a)[Text\"A\"],List[Item[Text\"A\"]]"},
        TocCase{"# A", true, "Heading(1 #a)[Text\"A\"]"}));

}  // namespace
}  // namespace kimbet::conversion::model
