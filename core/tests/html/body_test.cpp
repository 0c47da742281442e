/*
 * Checks the HTML made from Markdown in three stages: render gives the plain markup, body gives it
 * with dir attributes, and mark_directions adds those attributes to a markup string. The first two
 * tables go through document(), so they rest on the parser as well; the last hands over strings
 * directly and can hold tags that are cut off or oddly nested. Whole strings are compared, so
 * attribute order and line breaks count.
 */
#include "conversion/html/body.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/render.h"
#include "html/document.h"

namespace kimbet::conversion::html {
namespace {

using testing::document;

TEST(Render, WritesTheMarkupTableShapes) {
  struct Case {
    const char* markdown;
    const char* html;
  };
  // Some rows fix a choice rather than a shape: of the fence words "rust ignore" only the first
  // reaches the class, a list beginning at 3 gets a start attribute but one beginning at 1 does
  // not, and raw inline tags are dropped while their text stays.
  const Case cases[] = {
      {"", ""},
      {"# Intro", "<h1 id=\"intro\">Intro</h1>\n"},
      {"a *b* **c** ~~d~~ `e`",
       "<p>a <em>b</em> <strong>c</strong> <del>d</del> <code>e</code></p>\n"},
      {"> q", "<blockquote>\n<p>q</p>\n</blockquote>\n"},
      {"> [!WARNING]\n> w",
       "<blockquote class=\"markdown-alert-warning\">\n<p>w</p>\n</blockquote>\n"},
      {"```rust ignore\nfn\n```", "<pre><code class=\"language-rust\">fn\n</code></pre>\n"},
      {"```\nx\n```", "<pre><code>x\n</code></pre>\n"},
      {"    indented", "<pre><code>indented\n</code></pre>\n"},
      {"- a\n- b", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      {"3. a", "<ol start=\"3\">\n<li>a</li>\n</ol>\n"},
      {"1. a", "<ol>\n<li>a</li>\n</ol>\n"},
      {"- [ ] a\n- [x] b",
       "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>a</li>\n"
       "<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>b</li>\n</ul>\n"},
      {"| a | b |\n|:--|--:|\n| 1 | 2 |",
       "<table><thead><tr><th style=\"text-align: left\">a</th>"
       "<th style=\"text-align: right\">b</th></tr></thead><tbody><tr>"
       "<td style=\"text-align: left\">1</td><td style=\"text-align: right\">2</td></tr>"
       "</tbody></table>\n"},
      {"$x<y$ and $$z$$",
       "<p><span class=\"math math-inline\">x&lt;y</span> and "
       "<span class=\"math math-display\">z</span></p>\n"},
      {"[a](http://x \"t\") ![i *j*](p.png)",
       "<p><a href=\"http://x\" title=\"t\">a</a> <img src=\"p.png\" alt=\"i j\" /></p>\n"},
      {"a  \nb\nc", "<p>a<br />\nb\nc</p>\n"},
      {"***", "<hr />\n"},
      {"x[^n]\n\n[^n]: note",
       "<p>x<sup class=\"footnote-reference\"><a href=\"#n\">n</a></sup></p>\n"
       "<div class=\"footnote-definition\" id=\"n\"><sup class=\"footnote-definition-label\">n"
       "</sup>\n<p>note</p>\n</div>\n"},
      {"a ==b==", "<p>a <mark>b</mark></p>\n"},
      {"<b>x</b>", "<p>x</p>\n"},
      {"a\uFFFCb", "<p>a\uFFFCb</p>\n"},
  };
  // A failed parse is reported inside document(), which then gives no nodes, so a row expecting
  // output fails here as well.
  for (const auto& c : cases) EXPECT_EQ(render(document(c.markdown)), c.html) << c.markdown;
}

TEST(Body, MarksDirectionsOfBlocksCodeAndTables) {
  struct Case {
    const char* markdown;
    const char* html;
  };
  // A paragraph with letters gets dir="auto". One without takes its direction from the nearest
  // lettered text before it, or from the first after it if none precedes: in English, dash,
  // Arabic, dash, the first dash stays auto and the second becomes rtl. A list item stays auto
  // even when it holds only 12. A table is rtl when its first letter is, so a Hebrew header marks
  // it and a b ahead of the Hebrew does not. Code is ltr whatever it holds.
  const Case cases[] = {
      {"", ""},
      {"مرحبا\n\n2024\n\nHello",
       "<p dir=\"auto\">مرحبا</p>\n<p dir=\"rtl\">2024</p>\n<p dir=\"auto\">Hello</p>\n"},
      {"—\n\nשלום", "<p dir=\"rtl\">—</p>\n<p dir=\"auto\">שלום</p>\n"},
      {"—\n\nHello", "<p dir=\"auto\">—</p>\n<p dir=\"auto\">Hello</p>\n"},
      {"1\n\n2", "<p dir=\"auto\">1</p>\n<p dir=\"auto\">2</p>\n"},
      {"English\n\n—\n\nعربي\n\n—",
       "<p dir=\"auto\">English</p>\n<p dir=\"auto\">—</p>\n<p dir=\"auto\">عربي</p>\n"
       "<p dir=\"rtl\">—</p>\n"},
      {"- سلام\n- 12\n\n34",
       "<ul>\n<li dir=\"auto\">سلام</li>\n<li dir=\"auto\">12</li>\n</ul>\n"
       "<p dir=\"rtl\">34</p>\n"},
      {"- 12\n\nEnglish\n\n—",
       "<ul>\n<li dir=\"auto\">12</li>\n</ul>\n<p dir=\"auto\">English</p>\n"
       "<p dir=\"auto\">—</p>\n"},
      {"# Intro", "<h1 dir=\"auto\" id=\"intro\">Intro</h1>\n"},
      {"```\nשלום\n```", "<pre dir=\"ltr\"><code>שלום\n</code></pre>\n"},
      {"| א |\n|:-|\n| 1 |",
       "<table dir=\"rtl\"><thead><tr><th dir=\"auto\" style=\"text-align: left\">א</th>"
       "</tr></thead><tbody><tr><td dir=\"rtl\" style=\"text-align: left\">1</td></tr>"
       "</tbody></table>\n"},
      {"| 1 |\n|-|\n| 2 |",
       "<table><thead><tr><th dir=\"auto\">1</th></tr></thead><tbody><tr>"
       "<td dir=\"auto\">2</td></tr></tbody></table>\n"},
      {"| \\<b |\n|-|\n| א |",
       "<table><thead><tr><th dir=\"auto\">&lt;b</th></tr></thead><tbody><tr>"
       "<td dir=\"auto\">א</td></tr></tbody></table>\n"},
      // An item's own text ends at its first nested block; the item with none takes no part.
      {"- 12\n\n  שלום",
       "<ul>\n<li dir=\"auto\"><p dir=\"rtl\">12</p>\n<p dir=\"auto\">שלום</p>\n</li>\n</ul>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(document(c.markdown)), c.html) << c.markdown;
}

TEST(Body, ReadsMarkupWithoutTheWritersShapes) {
  struct Case {
    const char* markup;
    // The input with dir attributes put in and all else unchanged, so rows where nothing is marked
    // repeat their markup.
    const char* marked;
  };
  // Tags are matched by exact name: p-x is no paragraph, and a table tag with an attribute is not
  // marked. Of two nested tables only the outer one is, and a table never closed is left alone. A
  // numeric reference is not decoded, so the one for a Hebrew letter does not turn the following 1
  // to rtl.
  const Case cases[] = {
      // An opening tag never closed is passed over.
      {"<p", "<p"},
      {"<p <p ", "<p dir=\"auto\" <p dir=\"auto\" "},
      {"<p >", "<p dir=\"auto\" >"},
      {"<pre><code>", "<pre dir=\"ltr\"><code>"},
      {"<table class=x>א</table>", "<table class=x>א</table>"},
      {"<table><table>א</table></table>", "<table dir=\"rtl\"><table>א</table></table>"},
      {"<table>א", "<table>א"},
      // A stray "<" without ">" stays text, and its letters count.
      {"<p>١ <x</p>", "<p dir=\"auto\">١ <x</p>"},
      {"<p>&#1488;</p><p>1</p>", "<p dir=\"auto\">&#1488;</p><p dir=\"auto\">1</p>"},
      {"<p>א<p-x>1</p>", "<p dir=\"auto\">א<p-x>1</p>"},
      {"<p>א</p><pɑ>1", "<p dir=\"auto\">א</p><pɑ>1"},
      // Marks of every kind in one text, in their order; a block's own text ends at the code.
      {"<p>1</p><table><tr><td>א<pre>1</pre></td></tr></table><p>2",
       "<p dir=\"rtl\">1</p><table dir=\"rtl\"><tr><td dir=\"auto\">א<pre dir=\"ltr\">1</pre>"
       "</td></tr></table><p dir=\"rtl\">2"},
  };
  for (const auto& c : cases) EXPECT_EQ(mark_directions(c.markup), c.marked) << c.markup;
}

}  // namespace
}  // namespace kimbet::conversion::html
