/*
 * Checks the steps that fit an article to WeChat: choosing which links become numbered notes,
 * writing the endnotes, preparing sections, code and figures, and finishing once each picture's
 * placement is known. Prepare leaves an empty step section in figures that may need a label, and
 * finish later fills or removes it. The pure helpers are called directly, while the fixture
 * supplies a preset, headings and losses for the rest. Results are compared as serialized HTML.
 */
#include "publish/inline/wechat.h"

#include <gtest/gtest.h>

#include "publish/dom/parse.h"
#include "publish/dom/write.h"

namespace kimbet::publish::inline_::wechat {
namespace {

// The host is lower-cased and loses its user part and port, and a query or fragment ends it too.
// The scheme must be written in lower case, and an empty host counts as none.
TEST(LinkHost, HttpAndHttpsOnly) {
  const struct {
    const char* href;
    std::optional<std::string> host;
  } cases[] = {
      {"https://Example.ORG/path", "example.org"},
      {"http://user:pw@host.example:8080?q", "host.example"},
      {"https://a.example#frag", "a.example"},
      {"HTTPS://a.example", std::nullopt},
      {"ftp://a.example", std::nullopt},
      {"mailto:a@b.example", std::nullopt},
      {"https:///path", std::nullopt},
      {"/relative", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(link_host(c.href), c.host) << c.href;
}

// A kept host matches whatever its case, and so do names that end in a dot and that host;
// xmp.weixin.qq.com lacks the dot. Text equal to the address once trimmed needs no note, but a
// missing final slash makes it different.
TEST(BecomesNote, KeptHostsTheirSubdomainsAndBareAddresses) {
  const std::vector<std::string> kept = {"MP.Weixin.qq.com"};
  EXPECT_FALSE(becomes_note("https://mp.weixin.qq.com/s/1", "article", kept));
  EXPECT_FALSE(becomes_note("https://x.mp.weixin.qq.com/", "article", kept));
  EXPECT_TRUE(becomes_note("https://mp.weixin.qq.com.evil.example/", "article", kept));
  EXPECT_TRUE(becomes_note("https://xmp.weixin.qq.com/", "article", kept));
  EXPECT_FALSE(becomes_note("https://a.example/", "  https://a.example/ ", kept));
  EXPECT_TRUE(becomes_note("https://a.example/", "https://a.example", kept));
  EXPECT_FALSE(becomes_note("#part", "part", kept));
}

const std::string kNbsp = "&nbsp;";

std::string html(const dom::Nodes& nodes) {
  std::string out;
  dom::serialize(nodes, false, out);
  return out;
}

// The preset is a copy of the table's entry, so a test can change it without touching the table.
// The lookup is dereferenced at once, so "wechat" must exist there.
class WeChat : public ::testing::Test {
 protected:
  std::string notes(std::string_view body, bool cjk = false) {
    return html(endnotes(dom::parse_fragment(body), preset, headings, cjk, losses));
  }
  preset::Preset preset = *preset::PRESETS.find("wechat");
  NoteHeadings headings{"", "Notes"};
  Losses losses;
};

// The first note holds a link, a back reference and trailing spaces; nothing refers to the second.
constexpr std::string_view kFootnotes =
    "<section class=\"footnotes\"><ol><li id=\"fn-1\"><p>See <a href=\"https://a.example/x\">"
    "there</a> <a href=\"#fnref-1\" class=\"footnote-back\">↩</a>  </p></li>"
    "<li id=\"fn-2\"><p>unused</p></li></ol></section>";

// Numbers follow first use: the two links share [1] and both references to the note get [2]. The
// note's own link has the address of [1] but is written out in brackets, not numbered. The note
// without a reference is left out.
TEST_F(WeChat, LinksAndFootnotesShareOneNumbering) {
  const std::string body =
      "<p><a href=\"https://a.example/x\">one</a> <a href=\"https://a.example/x\">two</a>"
      "<sup class=\"footnote-ref\"><a href=\"#fn-1\">1</a></sup><sup class=\"footnote-ref\">"
      "<a href=\"#fn-1\">1</a></sup> <a href=\"https://mp.weixin.qq.com/s\">kept</a> "
      "<a href=\"https://b.example\">https://b.example</a> <a href=\"mailto:m@x\">mail</a> "
      "<a href=\"#top\">up</a></p>" +
      std::string(kFootnotes);
  EXPECT_EQ(
      notes(body),
      "<p><span class=\"wx-link\">one</span><sup class=\"wx-ref\">[1]</sup> <span "
      "class=\"wx-link\">two</span><sup class=\"wx-ref\">[1]</sup><sup class=\"wx-ref\">[2]</sup>"
      "<sup class=\"wx-ref\">[2]</sup> <a href=\"https://mp.weixin.qq.com/s\">kept</a> "
      "https://b.example mail up</p><section class=\"wx-notes\"><p class=\"wx-notes-title\">"
      "Links</p><p class=\"wx-note\"><span class=\"wx-note-number\">[1]</span> one: "
      "https://a.example/x</p><p class=\"wx-note\"><span class=\"wx-note-number\">[2]</span> See "
      "there (https://a.example/x)</p></section>");
  // Two references to one note count once, and links turned into notes are not recorded as a loss.
  EXPECT_EQ(losses.entries(), (std::vector<Loss>{{std::nullopt, 1, LossKind::FootnotesEndnotes}}));
}

TEST_F(WeChat, NotesTitlesAndSeparators) {
  // This reference has no link inside, so its note cannot be found through an href.
  const std::string footnote_only =
      "<p>a<sup class=\"footnote-ref\">1</sup></p>" + std::string(kFootnotes);
  // With no numbered links, the title is the one for notes.
  EXPECT_NE(notes(footnote_only, true).find("<p class=\"wx-notes-title\">Notes</p>"),
            std::string::npos);
  EXPECT_NE(notes(footnote_only, true).find("See there（https://a.example/x）</p>"),
            std::string::npos);
  // Stays set for the calls below, including the one without cjk.
  headings.links = "链接";
  // With cjk a full-width colon separates text and address, where the test above has a colon and a
  // space.
  EXPECT_EQ(notes("<p><a href=\"https://a.example\">文</a></p>", true),
            "<p><span class=\"wx-link\">文</span><sup class=\"wx-ref\">[1]</sup></p><section "
            "class=\"wx-notes\"><p class=\"wx-notes-title\">链接</p><p class=\"wx-note\"><span "
            "class=\"wx-note-number\">[1]</span> 文：https://a.example</p></section>");
  // A linked picture has no text, so its note is the address alone, without a separator.
  EXPECT_EQ(notes("<p><a href=\"https://a.example\"><img src=\"x\"></a></p>"),
            "<p><span class=\"wx-link\"><img src=\"x\"></span><sup class=\"wx-ref\">[1]</sup></p>"
            "<section class=\"wx-notes\"><p class=\"wx-notes-title\">链接</p><p class=\"wx-note\">"
            "<span class=\"wx-note-number\">[1]</span> https://a.example</p></section>");
  // With nothing to number, no notes section is added.
  EXPECT_EQ(notes("<p>plain</p>"), "<p>plain</p>");
  preset.links = preset::Links::Keep;
  EXPECT_EQ(notes("<a href=\"#x\">in</a><a href=\"https://a.example\">out</a>"),
            "in<a href=\"https://a.example\">out</a>");
}

TEST_F(WeChat, PrepareSectionsHeadingsCodeAndFigures) {
  std::vector<render::ImageRef> images(3);
  images[0].placeholder = "kimbet-image:1";
  // The caption is taken from here, trimmed, and not from the alt="x" in the body.
  images[0].alt = " A harbour ";
  images[1].placeholder = "kimbet-image:2";
  // A file name is no caption, so this figure gets only its step section.
  images[1].alt = "photo.JPG";
  images[2].placeholder = "kimbet-image:3";
  // A picture with an address of its own gets no step section.
  images[2].url = "https://x.example/p.png";
  // A paragraph becomes a figure only if it holds nothing but one of the listed pictures and white
  // space. The one with a word in it and the one showing raw.png therefore stay paragraphs. The
  // code has a tab, a double space, a CRLF and trailing line ends; h7 is no heading and passes
  // through.
  const std::string body =
      "<h4>Deep</h4><h7>odd</h7><pre><code>\ta  b\r\n  c\n\n</code></pre>"
      "<p class=\"k\"> <img src=\"kimbet-image:1\" alt=\"x\"> </p><p><img src=\"kimbet-image:2\">"
      "</p><p><img src=\"kimbet-image:3\"></p><p>word <img src=\"kimbet-image:1\"></p>"
      "<p><img src=\"raw.png\"></p>";
  EXPECT_EQ(
      prepare(body, images, preset, headings, false, losses),
      "<section data-kimbet=\"\"><h3 class=\"wx-h4\">Deep</h3><h7>odd</h7><pre><code>" + kNbsp +
          kNbsp + kNbsp + kNbsp + "a" + kNbsp + " b<br>" + kNbsp + kNbsp +
          "c</code></pre><section class=\"wx-figure\"><img src=\"kimbet-image:1\" alt=\"x\"><p "
          "class=\"wx-caption\">A harbour</p><section class=\"wx-step\"></section></section>"
          "<section class=\"wx-figure\"><img src=\"kimbet-image:2\"><section class=\"wx-step\">"
          "</section></section><section class=\"wx-figure\"><img src=\"kimbet-image:3\"></section>"
          "<p>word <img src=\"kimbet-image:1\"></p><p><img src=\"raw.png\"></p></section>");
  // Only the h4, now an h3 with a class, counts as collapsed.
  EXPECT_EQ(losses.entries(), (std::vector<Loss>{{std::nullopt, 1, LossKind::HeadingsCollapsed}}));
}

TEST_F(WeChat, FinishStepsColoursSectionsAndPixels) {
  std::vector<images::ImageOut> placed(3);
  placed[0].placement = images::Placement::Step;
  placed[0].step = 2;
  placed[1].placement = images::Placement::Embedded;
  placed[2].placement = images::Placement::Step;
  placed[2].step = 1;
  // Labels follow the order of the pictures, not of the step numbers, and the embedded picture
  // gets none.
  EXPECT_EQ(step_labels(placed, "[Picture {n}]"),
            (std::vector<std::string>{"[Picture 2]", "[Picture 1]"}));
  // The figures hold a label, neither label nor picture, and a picture, in that order.
  const std::string tree =
      "<section class=\"wx-figure\"><span>[Picture 2]</span><p class=\"wx-caption\">c</p>"
      "<section class=\"wx-step\"></section></section>"
      "<section class=\"wx-figure\"><p class=\"wx-caption\">gone</p><section "
      "class=\"wx-step\"></section></section>"
      "<section class=\"wx-figure\"><img src=\"d\"><section class=\"wx-step\"></section>"
      "</section><p>in <span>[Picture 1]</span> text</p>"
      "<div style=\"font-size:12pt;margin:10.5pt 0;padding:11pt;x:a-12pt;y:12pts;z:-3pt\">d</div>";
  // The label moves into the step section, ahead of the caption. The figure with nothing to show
  // goes, caption included, and the one with its picture loses the unused step section. Points
  // become pixels times 4/3, to two decimals: 10.5pt is 14px and 11pt is 14.67px. In a-12pt and
  // 12pts the length is part of a longer word and stays.
  EXPECT_EQ(html(finish(dom::parse_fragment(tree), placed, "[Picture {n}]", "#8a9280")),
            "<section class=\"wx-figure\"><section class=\"wx-step\">[Picture 2]</section><p "
            "class=\"wx-caption\">c</p></section><section class=\"wx-figure\"><img "
            "src=\"d\"></section><p>in <span style=\"color:#8a9280\">[Picture 1]</span> "
            "text</p><section style=\"font-size:16px;margin:14px 0;padding:14.67px;x:a-12pt;"
            "y:12pts;z:-4px\">d</section>");
}

// The ending counts whatever its case and after trimming, but needs a dot before it: "png" alone
// is a caption.
TEST(Caption, FileNamesAreNoCaptions) {
  EXPECT_EQ(caption("  The bay "), "The bay");
  EXPECT_EQ(caption("photo.JPG"), std::nullopt);
  EXPECT_EQ(caption("x.webp"), std::nullopt);
  EXPECT_EQ(caption(" a.PNG "), std::nullopt);
  EXPECT_EQ(caption("png"), "png");
  EXPECT_EQ(caption(" "), std::nullopt);
}

// The state carries the position in the line from one text node to the next, across element
// borders. Trailing line ends are removed by trim_trailing, not by pre_text, so both calls are
// needed for this result.
TEST(PreText, LinesAcrossElements) {
  PreState state;
  auto nodes = pre_text(dom::parse_fragment("<b>x  </b>y\n\t<i>z</i>\n\n"), state);
  trim_trailing(nodes);
  EXPECT_EQ(html(nodes),
            "<b>x" + kNbsp + " </b>y<br>" + kNbsp + kNbsp + kNbsp + kNbsp + "<i>z</i>");
}

}  // namespace
}  // namespace kimbet::publish::inline_::wechat
