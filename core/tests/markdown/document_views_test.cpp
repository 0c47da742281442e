// Views of a document text: outline, parser events as JSON, broken local references.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "markdown/outline.h"
#include "markdown/parser.h"
#include "markdown/references.h"
#include "markdown/semantic.h"

namespace kimbet::markdown {
namespace {

// A heading with its own text, for comparing whole outlines.
struct Heading {
  std::uint8_t level;
  std::string text;
  // Counted from 0 in UTF-16 code units, not bytes: an emoji of four UTF-8 bytes and a newline put
  // the next heading at 3.
  std::uint64_t from;
  // Counted from 1.
  std::uint64_t line;
  friend bool operator==(const Heading&, const Heading&) = default;
};

// Copies each heading's text out of the outline so that the list can outlive it. A failed outline
// records a test failure and gives an empty list, so callers that index the result need a text
// with a heading.
std::vector<Heading> headings_of(std::string_view text) {
  Result<Outline> r = outline(text);
  EXPECT_TRUE(r.ok());
  std::vector<Heading> out;
  if (!r.ok()) return out;
  for (const OutlineHeading& h : r->headings)
    out.push_back({h.level, std::string(r->text(h)), h.from, h.line});
  return out;
}

TEST(Outline, HeadingsWithOffsetsAndLines) {
  EXPECT_EQ(headings_of("# Title"), (std::vector<Heading>{{1, "Title", 0, 1}}));
  // Markers and tags drop out while the text inside them stays; math and footnote syntax two lines
  // below remain literal text.
  EXPECT_EQ(headings_of("## A *b* `c`")[0].text, "A b c");
  EXPECT_EQ(headings_of("# a <b>x</b> c")[0].text, "a x c");
  EXPECT_EQ(headings_of("# a $x$ [^1]")[0].text, "a $x$ [^1]");
  EXPECT_EQ(headings_of("intro\n\nTitle\nline\n===\n"),
            (std::vector<Heading>{{1, "Title line", 7, 3}}));
  // The metadata block is no heading, but it still counts towards the position: 4 + 5 + 4
  // characters give 13.
  EXPECT_EQ(headings_of("---\na: 1\n---\n# H"), (std::vector<Heading>{{1, "H", 13, 4}}));
  EXPECT_EQ(headings_of("\xF0\x9F\x98\x80\n# H"), (std::vector<Heading>{{1, "H", 3, 2}}));
  // Headings within quotes and list items count; the "# no" inside the code fence does not.
  EXPECT_EQ(headings_of("> # Q\n- ## L\n```\n# no\n```\n").size(), 2u);
  EXPECT_EQ(headings_of("| a |\n|---|\n# after")[0].line, 3u);
}

TEST(Outline, SizeLimit) {
  // The limit is inclusive: a text of exactly that size passes and one more byte fails.
  std::string text(kOutlineLimit, 'a');
  EXPECT_TRUE(outline(text).ok());
  text.push_back('a');
  Result<Outline> r = outline(text);
  ASSERT_FALSE(r.ok());
  ASSERT_NE(r.error().message(), nullptr);
  EXPECT_EQ(r.error().message()->key(), "backend.limit");
  EXPECT_EQ(r.error().message()->labels().at("subject"), "ui.outline");
  EXPECT_EQ(r.error().message()->values().at("limit"), "10 MiB");
}

// The result is unwrapped without a check, so this helper suits only texts that semantic accepts.
std::string ast(std::string_view text) {
  return *semantic(text);
}

TEST(Semantic, EventsAsJson) {
  EXPECT_EQ(ast(""), "[]");
  EXPECT_EQ(ast("word"), R"([{"Start":"Paragraph"},{"Text":"word"},{"End":"Paragraph"}])");
  EXPECT_EQ(ast("$x$"), R"([{"Start":"Paragraph"},{"Text":"$x$"},{"End":"Paragraph"}])");
  EXPECT_EQ(
      ast("# H"),
      R"([{"Start":{"Heading":{"attrs":[],"classes":[],"id":null,"level":"H1"}}},{"Text":"H"},)"
      R"({"End":{"Heading":"H1"}}])");
  // A tight list item holds its text directly, with no Paragraph around it. The start event
  // carries the first number or null, and the end event says whether the list is ordered.
  EXPECT_EQ(ast("- [x] a"),
            R"([{"Start":{"List":null}},{"Start":"Item"},{"TaskListMarker":true},{"Text":"a"},)"
            R"({"End":"Item"},{"End":{"List":false}}])");
  EXPECT_EQ(
      ast("3. a"),
      R"([{"Start":{"List":3}},{"Start":"Item"},{"Text":"a"},{"End":"Item"},{"End":{"List":true}}])");
  // The alignments come with the table's start, one per column, and a table without body rows ends
  // right after its head.
  EXPECT_EQ(
      ast("|a|b|\n|-|:-:|"),
      R"([{"Start":{"Table":["None","Center"]}},{"Start":"TableHead"},{"Start":"TableCell"},{"Text":"a"},)"
      R"({"End":"TableCell"},{"Start":"TableCell"},{"Text":"b"},{"End":"TableCell"},{"End":"TableHead"},)"
      R"({"End":"Table"}])");
  EXPECT_EQ(
      ast("[a](b 't') ~~s~~ `c`"),
      R"([{"Start":"Paragraph"},{"Start":{"Link":{"dest_url":"b","id":"","link_type":"Inline","title":"t"}}},)"
      R"({"Text":"a"},{"End":"Link"},{"Text":" "},{"Start":"Strikethrough"},{"Text":"s"},{"End":"Strikethrough"},)"
      R"({"Text":" "},{"Code":"c"},{"End":"Paragraph"}])");
  // A reference link reports its resolved target and keeps the label as its id; the definition
  // itself gives no event.
  EXPECT_EQ(
      ast("[a][r]\n\n[r]: /u"),
      R"([{"Start":"Paragraph"},{"Start":{"Link":{"dest_url":"/u","id":"r","link_type":"Reference",)"
      R"("title":""}}},{"Text":"a"},{"End":"Link"},{"End":"Paragraph"}])");
  EXPECT_EQ(ast("```rust\nx\n```\n\n    y"),
            R"([{"Start":{"CodeBlock":{"Fenced":"rust"}}},{"Text":"x\n"},{"End":"CodeBlock"},)"
            R"({"Start":{"CodeBlock":"Indented"}},{"Text":"y\n"},{"End":"CodeBlock"}])");
  EXPECT_EQ(
      ast("> a\n\n***\n<div>\n"),
      R"([{"Start":{"BlockQuote":null}},{"Start":"Paragraph"},{"Text":"a"},{"End":"Paragraph"},)"
      R"({"End":{"BlockQuote":null}},"Rule",{"Start":"HtmlBlock"},{"Html":"<div>\n"},{"End":"HtmlBlock"}])");
  EXPECT_EQ(
      ast("x[^n]\n\n[^n]: y"),
      R"([{"Start":"Paragraph"},{"Text":"x"},{"FootnoteReference":"n"},{"End":"Paragraph"},)"
      R"({"Start":{"FootnoteDefinition":"n"}},{"Start":"Paragraph"},{"Text":"y"},{"End":"Paragraph"},)"
      R"({"End":"FootnoteDefinition"}])");
  EXPECT_EQ(ast("a  \nb"),
            R"([{"Start":"Paragraph"},{"Text":"a"},"HardBreak",{"Text":"b"},{"End":"Paragraph"}])");
}

TEST(Semantic, TagsThatOtherOptionsMake) {
  Options all = Options::all();
  Parsed parsed = parse("---\na: 1\n---\n> [!TIP]\n> x\n\n[[p|t]]", all);
  std::string out;
  // append_event writes one event with no separator, so the expected text is a run of objects and
  // not a JSON array.
  for (const Event& e : parsed.events) append_event(out, e);
  EXPECT_EQ(
      out,
      R"({"Start":{"MetadataBlock":"YamlStyle"}}{"Text":"a: 1\n"}{"End":{"MetadataBlock":"YamlStyle"}})"
      R"({"Start":{"BlockQuote":"Tip"}}{"Start":"Paragraph"}{"Text":"x"}{"End":"Paragraph"})"
      R"({"End":{"BlockQuote":"Tip"}}{"Start":"Paragraph"})"
      R"({"Start":{"Link":{"dest_url":"p","id":"","link_type":{"WikiLink":{"has_pothole":true}},"title":""}}})"
      R"({"Text":"t"}{"End":"Link"}{"End":"Paragraph"})");
}

class BrokenReferences : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kimbet-refs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the parent folder as well, so both files below have a place to go.
    std::filesystem::create_directories(folder_ / "sub");
    std::ofstream(folder_ / "a.md") << "a";
    std::ofstream(folder_ / "my file.md") << "b";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(BrokenReferences, ReportsMissingTargetsByLine) {
  // The percent escape is decoded before the file is looked up, and a folder is an acceptable
  // target.
  EXPECT_EQ(broken_references("[x](a.md) [y](my%20file.md) [z](sub)", folder_),
            std::vector<std::uint64_t>{});
  // The same link is broken from here, since relative targets resolve against the folder passed
  // in.
  EXPECT_EQ(broken_references("[x](a.md)", folder_ / "sub"), std::vector<std::uint64_t>{1});
  // A fragment is cut off before the lookup, and links made of only a fragment or a query are not
  // checked.
  EXPECT_EQ(broken_references("[x](missing.md#part)\n[y](#part) [q](?x)", folder_),
            std::vector<std::uint64_t>{1});
  // Addresses with a scheme, drive-like paths and paths from the root are not reported, even when
  // nothing exists there.
  EXPECT_EQ(
      broken_references(
          "[w](https://example.com/x) [m](mailto:a@b.c) [d](C:/x) [r](/nope) <a@b.c> <http://x>",
          folder_),
      std::vector<std::uint64_t>{});
  std::string text(11, '\n');
  EXPECT_EQ(broken_references(text + "![p](pics/missing.png)", folder_),
            std::vector<std::uint64_t>{12});
  EXPECT_EQ(broken_references("[x][r] [y](gone.md)\n\n\n[r]: missing.md", folder_),
            (std::vector<std::uint64_t>{1, 1}));
  EXPECT_EQ(broken_references("a\n[[missing page]]", folder_), std::vector<std::uint64_t>{2});
  // An invalid percent escape is reported like a missing file.
  EXPECT_EQ(broken_references("[bad](%ZZ.md)", folder_), std::vector<std::uint64_t>{1});
}

}  // namespace
}  // namespace kimbet::markdown
