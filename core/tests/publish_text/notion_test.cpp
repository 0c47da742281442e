/*
 * Checks the conversion of a document into the Markdown text meant for Notion. `notion` returns
 * the text and the list of pictures, and adds whatever could not be carried over to the `Losses`
 * passed in. The fixture's `convert` gathers all three, so a test can compare the text and the
 * loss counts of one run. Between two calls a test may change `options` or `preset` to see another
 * outcome.
 */
#include "publish/text/notion.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/pictures.h"
#include "engine/engine_fixture.h"
#include "publish/preset/preset.h"

namespace kimbet::publish::text {
namespace {

using images::Placement;

class Notion : public testing::EngineFolder {
 protected:
  struct Out {
    std::string text;
    std::vector<images::ImageOut> images;
    std::vector<Loss> losses;
  };

  // Starts with fresh losses on each call, so counts do not add up between two conversions in one
  // test.
  Out convert(const std::string& markdown, preset::Strategy strategy = preset::Strategy::Steps) {
    document::Document document;
    document.text = support::Rope(markdown);
    document.path = workspace / "post.md";
    Losses losses;
    auto result = notion(*engine, document, options, preset, strategy, "[Picture {n}]", losses);
    EXPECT_TRUE(result) << result.error().debug();
    // Goes on with an empty result after the failed EXPECT, because reading a failed result below
    // would not be valid.
    if (!result) return {};
    return {result->text, result->images, losses.entries()};
  }

  // Takes the kind first for easy reading; the fields of `Loss` stand in the order detail, count,
  // kind.
  static Loss loss(LossKind kind, std::uint64_t count, std::optional<std::string> detail = {}) {
    return {std::move(detail), count, kind};
  }

  Options options = [] {
    Options made;
    made.lang = "en";
    return made;
  }();
  // A copy, so that a test can change the callout style without touching the shared preset.
  preset::Preset preset = *preset::PRESETS.find("notion");
};

TEST_F(Notion, AlertsBecomeQuotesOrAsides) {
  const std::string tip = "> [!TIP]\n> Keep it *short*.\n";
  auto out = convert(tip);
  // The backslash at the line's end is a hard break: the title joins the first paragraph and still
  // has a line to itself.
  EXPECT_EQ(out.text, "> ✅ **Tip**\\\n> Keep it *short*.\n");
  EXPECT_EQ(out.losses, std::vector{loss(LossKind::AlertsQuote, 1)});

  options.alerts["warning"] = "Achtung";
  preset.notion_callouts = preset::NotionCallouts::Aside;
  EXPECT_EQ(convert(tip).text, "<aside>\n\n✅ **Tip**\\\nKeep it *short*.\n\n</aside>\n");
  // A body that does not open with a paragraph gets a paragraph of its own for the title.
  EXPECT_EQ(convert("> [!WARNING]\n> - one\n").text,
            "<aside>\n\n⚠️ **Achtung**\n\n- one\n\n</aside>\n");
}

TEST_F(Notion, HeadingsLinksAndRawHtml) {
  // Levels 4 and 6 both become 3, which makes the count of 2. A link to a part of the document or
  // to nothing leaves its words, inline tags go but their content stays, and a `div` block goes
  // with its content. None of these is counted as a loss.
  const auto out = convert(
      "# Top\n\n#### Deep\n\n###### Deeper\n\nSee [the part](#part), [nothing]() and "
      "[the site](https://example.org).\n\nA <span class=\"x\">span</span> here.\n\n"
      "<div>\ngone\n</div>\n\n- a\n- b\n");
  EXPECT_EQ(out.text,
            "# Top\n\n### Deep\n\n### Deeper\n\nSee the part, nothing and "
            "[the site](https://example.org).\n\nA span here.\n\n- a\n- b\n");
  EXPECT_EQ(out.losses, std::vector{loss(LossKind::HeadingsCollapsed, 2)});
}

TEST_F(Notion, FootnotesFollowTheTextInOrderOfReference) {
  options.notes = "Anmerkungen";
  // Numbers follow the first reference: `b` is cited first and becomes 1, though `a` is defined
  // first. The brackets are escaped so they cannot be read as a link, and both items start with
  // `1.` because Markdown counts on by itself. The loss counts two notes, not three references.
  const auto out = convert("First[^b] then[^a] and again[^b].\n\n[^a]: Note a.\n[^b]: Note b.\n");
  EXPECT_EQ(out.text,
            "First\\[1\\] then\\[2\\] and again\\[1\\].\n\n**Anmerkungen**\n\n1. Note b.\n\n"
            "1. Note a.\n");
  EXPECT_EQ(out.losses, std::vector{loss(LossKind::FootnotesEndnotes, 2)});
  // A heading of spaces counts as none, and the default word is used.
  options.notes = "  ";
  EXPECT_NE(convert("x[^a]\n\n[^a]: y\n").text.find("**Notes**"), std::string::npos);
}

TEST_F(Notion, PicturesByPlacement) {
  file("shots/one.png", assets::testing::kPng);
  file("shots/two.jpg", assets::testing::kJpeg);
  file("shots/text.png", "not a picture");
  const std::string markdown =
      "![First](shots/one.png)\n\nSee ![web](https://example.org/a.png) and "
      "![gone](shots/none.png) then ![](shots/text.png) and ![Second](shots/two.jpg).\n";
  auto out = convert(markdown);
  EXPECT_EQ(out.text,
            "\\[Picture 1\\]\n\nSee ![web](https://example.org/a.png) and  then  and "
            "\\[Picture 2\\].\n");
  ASSERT_EQ(out.images.size(), 5u);
  // `index` counts all five pictures, `step` only those to be pasted by hand, so the fifth picture
  // is step 2. `text.png` exists but holds no picture and is treated like the file that is not
  // there; both leave nothing in the text.
  const std::vector<std::pair<Placement, std::optional<std::uint64_t>>> expected = {
      {Placement::Step, 1},
      {Placement::Url, std::nullopt},
      {Placement::Missing, std::nullopt},
      {Placement::Missing, std::nullopt},
      {Placement::Step, 2}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(out.images[i].index, i + 1);
    EXPECT_EQ(out.images[i].placement, expected[i].first) << i;
    EXPECT_EQ(out.images[i].step, expected[i].second) << i;
  }
  EXPECT_EQ(out.images[0].mime, "image/png");
  EXPECT_EQ(out.images[0].bytes, assets::testing::kPng.size());
  EXPECT_EQ(out.images[4].alt, "Second");
  EXPECT_EQ(out.losses,
            (std::vector{loss(LossKind::ImagesRemote, 1),
                         loss(LossKind::ImagesMissing, 2, "shots/none.png, shots/text.png")}));
  // Pictures that keep their addresses are no loss when the writer chose that.
  out = convert(markdown, preset::Strategy::KeepUrl);
  // The loss for remote pictures stood first above; now the missing ones lead the list.
  EXPECT_EQ(out.losses.front().kind, LossKind::ImagesMissing);
}

TEST_F(Notion, DetailsBlocksComeBackAsWritten) {
  // The three spaces after `inside` have to survive, as the block is not rewritten; the two after
  // the closing tag lie outside it and go.
  const std::string details =
      "<details>\n<summary>More</summary>\n\n*Markdown* inside   \n\n</details>";
  auto out = convert("Before\n\n" + details + "  \n\nAfter <b>bold</b>\n");
  EXPECT_EQ(out.text, "Before\n\n" + details + "\n\nAfter bold\n");

  // A run of blocks balanced across nested details; one never closed is dropped.
  const std::string nested = "<details><details>\n\ntext\n\n</details>\n\n- item\n\n</details>";
  EXPECT_EQ(convert(nested + "\n\nx\n\n<details>\nopen\n").text, nested + "\n\nx\n");

  // Twelve blocks reach two-digit numbers, so confusing block 1 with 10 or 11 would change the
  // text.
  std::string many;
  std::string expected;
  for (int i = 0; i < 12; ++i) {
    const std::string block = "<details><summary>" + std::to_string(i) + "</summary></details>";
    many += "p" + std::to_string(i) + "\n\n" + block + "\n\n";
    expected += "p" + std::to_string(i) + "\n\n" + block + "\n\n";
  }
  // The converted text ends in one line break, while the loop leaves two.
  expected.resize(expected.size() - 1);
  EXPECT_EQ(convert(many).text, expected);
}

TEST_F(Notion, TheDocumentsOwnTextCannotPassForAPlaceholder) {
  const std::string details = "<details>x</details>";
  // The block is the document's only one, so a marker numbered 0 would clash with the writer's own
  // word. In the second case `&#68;` stands for `D`, and a search of the source alone would not
  // find the clash.
  EXPECT_EQ(convert("KIMBETDETAILS0 stays\n\n" + details + "\n").text,
            "KIMBETDETAILS0 stays\n\n" + details + "\n");
  // Spelled with an entity, the marker is only seen once the text is read.
  EXPECT_EQ(convert("KIMBET&#68;ETAILS0\n\n" + details + "\n").text,
            "KIMBETDETAILS0\n\n" + details + "\n");
}

TEST_F(Notion, FencesAndQuoteLines) {
  // The fence must be longer than the longest run of backticks in any code: four here, so five.
  // The same length serves the second block, which would not need it.
  EXPECT_EQ(convert("~~~\nuse ```` here\n~~~\n\n```c\nint x;\n```\n").text,
            "`````\nuse ```` here\n`````\n\n`````c\nint x;\n`````\n");
  // The empty line between the paragraphs keeps its `>`; without it the quote would fall into two.
  EXPECT_EQ(convert("> one\n>\n> two\n").text, "> one\n>\n> two\n");
  // A shorter fence inside the code does not close it.
  EXPECT_EQ(convert("````\n```\n\n>\n> y\n````\n").text, "````\n```\n\n>\n> y\n````\n");
  // A quote whose first block is gone leaves a lone ">" opening it: it goes, one in code
  // stays.
  EXPECT_EQ(convert("> <div>x</div>\n>\n> text\n\n```\n\n>\n> y\n```\n").text,
            "> text\n\n```\n\n>\n> y\n```\n");
}

TEST_F(Notion, RubyReadingsAreCountedInRubyLanguages) {
  // The fixture's language is English, so it is set here. `大阪` has its reading in two parts, which
  // are joined and count once: two words, two losses.
  options.lang = "ja";
  const auto out = convert("｜東京《とうきょう》と{大阪|おお|さか}\n");
  EXPECT_EQ(out.text, "東京（とうきょう）と大阪（おおさか）\n");
  EXPECT_EQ(out.losses, std::vector{loss(LossKind::RubyParens, 2)});
}

}  // namespace
}  // namespace kimbet::publish::text
