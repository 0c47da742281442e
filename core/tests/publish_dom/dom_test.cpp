/*
 * Covers the document tree: parsing HTML into nodes, writing them back, reading and editing style
 * attributes, and walking or rewriting the tree. Most tests parse a fragment, apply one operation
 * and compare the written text, through the helpers written and round_trip. The walkers come in a
 * reading form, a form that changes elements in place and two that build a new tree, and the tests
 * pin down the order in which each visits. The final test runs them on a tree 100,000 levels deep.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/dom/parse.h"
#include "publish/dom/style.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"

namespace kimbet::publish::dom {
namespace {

std::string written(const Nodes& nodes) {
  std::string out;
  serialize(nodes, false, out);
  return out;
}

std::string round_trip(std::string_view html) {
  return written(parse_fragment(html));
}

// Puts the style text in as it stands, without the parser, so a test knows exactly what the
// attribute holds.
Element with_style(std::string style) {
  Element element("p");
  element.attrs.push_back({"style", std::move(style)});
  return element;
}

TEST(DomWrite, FragmentsComeBackAsTheParserReadThem) {
  struct Case {
    const char* html;
    const char* expected;
  };
  // Text and attribute values are escaped differently: text escapes the angle brackets and leaves
  // quotes, while attributes escape quotes and leave the brackets. Contents of style and script
  // are written raw, since entities there would not be decoded again. End tags left out in the
  // input are supplied, HTML names are lower-cased, and SVG names such as viewBox keep their
  // capitals.
  const Case cases[] = {
      {"", ""},
      {"a<b>c</b>", "a<b>c</b>"},
      {"<!DOCTYPE html><!-- note --><p>x</p>", "<p>x</p>"},
      {"<p>&amp; &lt; &gt; &quot;</p>", "<p>&amp; &lt; &gt; \"</p>"},
      {"<p>a&nbsp;b</p>", "<p>a&nbsp;b</p>"},
      {"<p title='say \"hi\" &lt;b&gt;'>x</p>", "<p title=\"say &quot;hi&quot; <b>\">x</p>"},
      {"<img src=a.png alt=\"\">", "<img src=\"a.png\" alt=\"\">"},
      {"<p></p>", "<p></p>"},
      {"a<br>b<hr><wbr>", "a<br>b<hr><wbr>"},
      {"<input type=checkbox checked disabled>",
       "<input type=\"checkbox\" checked=\"\" disabled=\"\">"},
      {"<table><colgroup><col span=2></colgroup></table>",
       "<table><colgroup><col span=\"2\"></colgroup></table>"},
      {"<video><source src=v.mp4><track src=t.vtt></video>",
       "<video><source src=\"v.mp4\"><track src=\"t.vtt\"></video>"},
      // param is no void element of this writer.
      {"<object><param name=a></object>", "<object><param name=\"a\"></param></object>"},
      {"<style>p > a { content: \"&\" }</style><p>a > b</p>",
       "<style>p > a { content: \"&\" }</style><p>a &gt; b</p>"},
      {"<script>if (a < b && c) {}</script>", "<script>if (a < b && c) {}</script>"},
      {"<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject><linearGradient/></svg>",
       "<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject><linearGradient>"
       "</linearGradient></svg>"},
      {"<svg><use xlink:href=\"#a\"/></svg>", "<svg><use href=\"#a\"></use></svg>"},
      {"<math><mi>x</mi><annotation encoding=\"application/x-tex\">x</annotation></math>",
       "<math><mi>x</mi><annotation encoding=\"application/x-tex\">x</annotation></math>"},
      {"<p lang=en xml:lang=en>x</p>", "<p lang=\"en\" xml:lang=\"en\">x</p>"},
      {"<P CLASS=A>x", "<p class=\"A\">x</p>"},
      {"<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.html), c.expected) << c.html;
}

TEST(DomParse, FragmentsAndDocuments) {
  const Nodes nodes = parse_fragment("a<b>c</b>");
  ASSERT_EQ(nodes.size(), 2u);
  // A node is either text or an element, and element() gives null for text.
  EXPECT_EQ(*nodes[0].text(), "a");
  ASSERT_NE(nodes[1].element(), nullptr);
  EXPECT_EQ(nodes[1].element()->name, "b");
  EXPECT_TRUE(parse_fragment("").empty());

  // The head, the body and the end of the paragraph are missing from the input and are supplied by
  // the parser.
  const Element root = parse_document("<title>T</title><p>x");
  EXPECT_EQ(root.name, "html");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].element()->name, "head");
  EXPECT_EQ(root.children[1].element()->name, "body");
  EXPECT_EQ(written(root.children), "<head><title>T</title></head><body><p>x</p></body>");
  EXPECT_EQ(text(parse_fragment("<p>&lt;&amp;</p>")), "<&");
}

TEST(DomWrite, PlainTextHasLineFeedsForBreaksOnly) {
  // The end of a paragraph adds nothing, so b and c run together; only the br gives a line feed.
  EXPECT_EQ(text(parse_fragment("<p>a<br>b</p><p>c</p>")), "a\nbc");
  EXPECT_EQ(text(parse_fragment("<div><span>x</span> <b>y</b></div>")), "x y");
}

TEST(DomStyle, DeclarationsKeepOrderAndRepeats) {
  using List = std::vector<Declaration>;
  // Names are lower-cased but values keep their case. The empty margin is dropped, while both
  // colors stay, because a later repeat has to be able to win.
  EXPECT_EQ(declarations("  COLOR : Red ;; margin: ; font-family: \"a;b\", serif; color:blue"),
            (List{{"color", "Red"}, {"font-family", "\"a;b\", serif"}, {"color", "blue"}}));
  // A semicolon inside parentheses or quotes does not end a declaration, and the escaped quote
  // does not end the string.
  EXPECT_EQ(declarations("background:url(a;b.png);content:'x;y\\';z'"),
            (List{{"background", "url(a;b.png)"}, {"content", "'x;y\\';z'"}}));
  // The marker stays part of the value at this level; the cascade separates it later.
  EXPECT_EQ(declarations("width: 1px !important"), (List{{"width", "1px !important"}}));
  EXPECT_EQ(declaration("Color : Red"), (Declaration{"color", "Red"}));
  EXPECT_EQ(declaration(": red"), std::nullopt);
  EXPECT_EQ(declaration("color:"), std::nullopt);
  EXPECT_EQ(declaration("color"), std::nullopt);
  EXPECT_EQ(write_style({{"color", "red"}, {"margin", "0"}}), "color:red;margin:0");
  // Commas inside brackets and quotes do not split, pieces are trimmed, and the empty piece
  // between two commas is left out.
  EXPECT_EQ(split_top("a, b(c, d) , [e,f],,'g,h'", ','),
            (std::vector<std::string>{"a", "b(c, d)", "[e,f]", "'g,h'"}));
  // With a space as the separator the comma stays on its piece, and two spaces in a row give no
  // empty piece.
  EXPECT_EQ(split_top("12px/1.5 \"Noto Sans\",  serif", ' '),
            (std::vector<std::string>{"12px/1.5", "\"Noto Sans\",", "serif"}));
}

TEST(DomStyle, StyleOperationsTouchOnlyTheStyleAttribute) {
  Element element = with_style("color:red;margin:0;color:blue");
  EXPECT_EQ(element.style_get("color"), "blue");
  // Setting rewrites the first repeat in its place, while reading takes the last. The value read
  // afterwards is therefore still blue; to make a new value count, remove the property first.
  element.style_set("color", "green");
  EXPECT_EQ(element.attr("style"), "color:green;margin:0;color:blue");
  EXPECT_EQ(element.style_get("color"), "blue");
  element.style_set("padding", "1px");
  EXPECT_EQ(element.attr("style"), "color:green;margin:0;color:blue;padding:1px");
  // Removing drops all repeats of the property, here both the green and the blue.
  element.style_remove("color");
  EXPECT_EQ(element.attr("style"), "margin:0;padding:1px");
  element.style_remove("margin");
  // With the last declaration gone the attribute itself goes too, so no empty style is left
  // behind.
  element.style_remove("padding");
  EXPECT_EQ(element.attr("style"), std::nullopt);

  Element bare("p");
  EXPECT_EQ(bare.style_get("color"), std::nullopt);
  bare.style_remove("color");
  EXPECT_TRUE(bare.attrs.empty());
  bare.style_set("color", "red");
  EXPECT_EQ(bare.attrs, (std::vector<Attr>{{"style", "color:red"}}));
}

TEST(DomElement, AttributesAndClasses) {
  Element element("p");
  // The bytes between wx-a and wx-step are a non-ASCII space in UTF-8, which separates class names
  // too. Of the two class attributes only the first is read, so wx-first is never found.
  element.attrs = {{"class", "note wx-a\xE2\x80\x83wx-step"}, {"class", "wx-first"}, {"id", "x"}};
  EXPECT_EQ(element.class_starts_with("wx-"), "wx-a");
  EXPECT_EQ(element.class_starts_with("wx-s"), "wx-step");
  EXPECT_EQ(element.class_starts_with("wx-first"), std::nullopt);
  EXPECT_EQ(element.class_starts_with("note"), "note");
  EXPECT_EQ(Element("p").class_starts_with(""), std::nullopt);
  EXPECT_TRUE(element.has_class("wx-step"));
  EXPECT_TRUE(element.has_class("note"));
  // has_class compares whole names, so a mere prefix is not enough.
  EXPECT_FALSE(element.has_class("wx"));
  EXPECT_FALSE(element.has_class("wx-first"));
  EXPECT_FALSE(Element("p").has_class(""));

  // A known name is changed at its first occurrence and keeps its position; a new name goes to the
  // end. Removing takes out every occurrence.
  element.set_attr("class", "b");
  element.set_attr("title", "t");
  EXPECT_EQ(
      element.attrs,
      (std::vector<Attr>{{"class", "b"}, {"class", "wx-first"}, {"id", "x"}, {"title", "t"}}));
  element.remove_attr("class");
  EXPECT_EQ(element.attrs, (std::vector<Attr>{{"id", "x"}, {"title", "t"}}));
  // Names are compared exactly; the parser has already lower-cased those of HTML, so callers ask
  // in lower case.
  EXPECT_EQ(element.attr("ID"), std::nullopt);
}

TEST(DomWalk, WalkersVisitInDocumentOrder) {
  const Nodes nodes = parse_fragment("<div><p>a<b>b</b></p><i>c</i></div><p>d</p>");
  std::string order;
  each(nodes, [&](const Element& element) { order += element.name + " "; });
  EXPECT_EQ(order, "div p b i p ");
  ASSERT_NE(find(nodes, "i"), nullptr);
  EXPECT_EQ(text(find(nodes, "i")->children), "c");
  EXPECT_EQ(text(find(nodes, "p")->children), "ab");
  EXPECT_EQ(find(nodes, "span"), nullptr);

  // each_mut descends into the children the visitor left.
  Nodes changed = parse_fragment("<div><p>a</p></div>");
  std::string seen;
  each_mut(changed, [&](Element& element) {
    seen += element.name + " ";
    // The old paragraph is gone before the walk gets to it, so p never shows up in the order.
    if (element.name == "div") element.children = parse_fragment("<span><em>x</em></span>");
  });
  EXPECT_EQ(seen, "div span em ");
}

TEST(DomWalk, MapUnwrapsRemovesAndRewritesBottomUp) {
  std::string order;
  // Children are mapped before their parent, so the visitor receives an element whose content is
  // already finished. What it returns takes the element's place: its children unwrap it, an empty
  // list removes it with its content, and a list holding the element keeps it.
  const Nodes mapped =
      map(parse_fragment("<div><span>a<b>b</b></span><i>gone</i></div>"), [&](Element element) {
        order += element.name + " ";
        if (element.name == "span") return std::move(element.children);
        if (element.name == "i") return Nodes{};
        if (element.name == "b") element.name = "strong";
        Nodes out;
        out.push_back(std::move(element));
        return out;
      });
  EXPECT_EQ(order, "b span i div ");
  EXPECT_EQ(written(mapped), "<div>a<strong>b</strong></div>");
}

TEST(DomWalk, MapDownDoesNotVisitReplacements) {
  std::string order;
  const Nodes mapped =
      map_down(parse_fragment("<div><pre><b>x</b></pre><p><b>y</b></p></div>"),
               [&](Element element) -> Down {
                 order += element.name + " ";
                 if (element.name == "pre") {
                   Nodes replacement;
                   // This b would become strong if it were visited, so its unchanged name in the
                   // output proves that it was not.
                   replacement.push_back(Element("b").with(parse_fragment("<i>kept</i>")));
                   return replacement;
                 }
                 if (element.name == "b") element.name = "strong";
                 return element;
               });
  EXPECT_EQ(order, "div pre p b ");
  EXPECT_EQ(written(mapped), "<div><b><i>kept</i></b><p><strong>y</strong></p></div>");
}

// 100,000 nested elements: none of the tree's operations may recurse on them.
TEST(DomDepth, DeepTreesNeverRecurse) {
  constexpr int kDepth = 100'000;
  std::string html;
  for (int i = 0; i < kDepth; ++i) html += "<div>";
  html += "x";
  for (int i = 0; i < kDepth; ++i) html += "</div>";
  html += "<p>after</p>";
  const Nodes parsed = parse_fragment(html);
  std::size_t depth = 0;
  // Follows the first child from level to level until it meets the text, counting the elements on
  // the way.
  for (const Nodes* level = &parsed; !level->empty() && (*level)[0].element() != nullptr;
       level = &(*level)[0].element()->children) {
    ++depth;
  }
  EXPECT_EQ(depth, 512u);  // deeper elements gave way to their content
  EXPECT_EQ(text(parsed), "xafter");
  // The text and the 512 end tags kept must stand right before the next paragraph, which shows
  // that the surplus end tags did no harm.
  std::string tail = "x";
  for (int i = 0; i < 512; ++i) tail += "</div>";
  EXPECT_TRUE(written(parsed).ends_with(tail + "<p>after</p>"));

  // A tree built as deep as the input, walked, rewritten, written and taken apart.
  Nodes deep;
  deep.emplace_back(std::string("x"));
  for (int i = 0; i < kDepth; ++i) {
    Nodes outer;
    // Builds from the inside out and moves the finished tree into each new parent, so no step
    // copies what is below it.
    outer.push_back(Element("div").with(std::move(deep)));
    deep = std::move(outer);
  }
  std::size_t visited = 0;
  each(deep, [&](const Element&) { ++visited; });
  EXPECT_EQ(visited, static_cast<std::size_t>(kDepth));
  each_mut(deep, [](Element& element) { element.set_attr("class", "c"); });
  EXPECT_EQ(find(deep, "span"), nullptr);
  EXPECT_EQ(text(deep), "x");
  deep = map_down(std::move(deep), [](Element element) -> Down {
    element.name = "section";
    return element;
  });
  deep = map(std::move(deep), [](Element element) {
    Nodes out;
    out.push_back(std::move(element));
    return out;
  });
  const std::string out = written(deep);
  // Each level writes 29 characters and the x adds one, so the output has 2,900,001.
  EXPECT_EQ(out.size(), kDepth * std::string_view("<section class=\"c\"></section>").size() + 1);
  EXPECT_TRUE(out.starts_with("<section class=\"c\"><section"));
}

}  // namespace
}  // namespace kimbet::publish::dom
