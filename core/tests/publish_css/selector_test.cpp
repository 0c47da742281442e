/*
 * Parses selectors and matches them against an indexed page, checking which elements are hit,
 * which texts are refused and how specificity is counted. A selector text goes through parse, or
 * parse_list for several, and each_match then runs the result over an Index built from the parsed
 * tree. The helper names turns the hits into one line of text, so a case is just a selector and
 * the names it should give. The last test takes the same path with very long chains, deep nesting
 * and many siblings.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/css/index.h"
#include "publish/css/match.h"
#include "publish/css/selector.h"
#include "publish/dom/parse.h"

namespace kimbet::publish::css {
namespace {

// Every element carries its name for the tests in "n"; those without one (html, head,
// body) are named by their tag.
constexpr std::string_view kPage =
    "<html><head></head><body>"
    "<div n=d1 id=main class='box wide'>\n"
    "  <p n=p1 class=lead lang=en-US title='hello world'>one</p>\n"
    "  <p n=p2 data-x=abc-def>two <em n=e1>x</em></p>\n"
    "  <ul n=u1><li n=l1></li><li n=l2>b</li><li n=l3>c</li><li n=l4>d</li><li n=l5>e</li></ul>\n"
    "  <span n=s1></span>\n"
    "  <p n=p3><a n=a1 href='https://x.org/page.PDF'>a</a></p>\n"
    "</div>"
    "<section n=x1><p n=p4>z</p></section>"
    "</body></html>";

// Joins the names of the matched elements with spaces in the order each_match reports them, so a
// wrong order fails a case as much as a wrong element.
std::string names(const Index& index, const Complex& selector) {
  std::string out;
  each_match(selector, index, [&](std::uint32_t number) {
    const dom::Element& element = *index.entries()[number].element;
    if (!out.empty()) out += ' ';
    out += element.attr("n").value_or(element.name);
    // True lets the matching go on to the next hit; the expected lists need them all.
    return true;
  });
  return out;
}

TEST(Selectors, MatchTheElementsABrowserWould) {
  dom::Element root = dom::parse_document(kPage);
  const Index index(root);
  struct Case {
    const char* selector;
    // An empty string means that the selector is readable but hits nothing, which is different
    // from being refused.
    const char* expected;
  };
  // Tag and attribute names ignore case, ids do not, so #MAIN finds nothing. In .\62 ox the hex
  // escape stands for b and the space ends it, which gives box. An empty value after ^= matches
  // nothing, and ~= compares single words, so a value with a space never fits. Text does not count
  // as a sibling: e1 is an only child despite the word before it. For 2n - 1 the positions are -1,
  // 1, 3 and 5, and the first is no child. Huge steps must not overflow: 99999999999n+1 still
  // gives position 1 for n = 0.
  const Case cases[] = {
      {"p", "p1 p2 p3 p4"},
      {"P", "p1 p2 p3 p4"},
      {"div *", "p1 p2 e1 u1 l1 l2 l3 l4 l5 s1 p3 a1"},
      {"#main > p", "p1 p2 p3"},
      {"DIV#main", "d1"},
      {"#MAIN", ""},
      {".box.wide p.lead", "p1"},
      {".box.narrow p", ""},
      {".\\62 ox", "d1"},
      {"[data-x]", "p2"},
      {"[DATA-X='abc-def']", "p2"},
      {"[data-x^=abc]", "p2"},
      {"[data-x$=def]", "p2"},
      {"[data-x*=\"c-d\"]", "p2"},
      {"[data-x^='']", ""},
      {"[title~=world]", "p1"},
      {"[title~=wor]", ""},
      {"[title~='hello world']", ""},
      {"[lang|=en]", "p1"},
      {"[lang|=en-US]", "p1"},
      {"[lang|=e]", ""},
      {"[href$=pdf]", ""},
      {"[href$=pdf i]", "a1"},
      {"div > :not(p)", "u1 s1"},
      {"div > :not(p, ul)", "s1"},
      {"p:not(.lead):not([data-x])", "p3 p4"},
      {":not(:not(em))", "e1"},
      {"li:first-child", "l1"},
      {"li:last-child", "l5"},
      {":only-child", "html e1 a1 p4"},
      {"li:nth-child(2n+1)", "l1 l3 l5"},
      {"li:nth-child(odd)", "l1 l3 l5"},
      {"li:nth-child( even )", "l2 l4"},
      {"li:nth-child(-n+2)", "l1 l2"},
      {"li:nth-child(n+4)", "l4 l5"},
      {"li:nth-child(3)", "l3"},
      {"li:nth-child(2n - 1)", "l1 l3 l5"},
      {"li:nth-child(0n+0)", ""},
      {"li:nth-child(99999999999n+1)", "l1"},
      {"li:nth-child(-99999999999n+3)", "l3"},
      {"li:nth-child(-n-99999999999)", ""},
      {"li:nth-last-child(2)", "l4"},
      {"p:nth-of-type(2)", "p2"},
      {"p:nth-last-of-type(1)", "p3 p4"},
      {"p:first-of-type", "p1 p4"},
      {"p:only-of-type", "p4"},
      {":root", "html"},
      {":empty", "head l1 s1"},
      {"p + ul", "u1"},
      {"p ~ span", "s1"},
      {"ul~p", "p3"},
      {"em + p", ""},
      {"h1 ~ p", ""},
      {"section p", "p4"},
      {"body > p", ""},
      {"p:first-child", "p1 p4"},
      {"a:link", "a1"},
      {"body div ul > li + li ~ li:last-child", "l5"},
      {"html > body > div p em", "e1"},
  };
  for (const Case& c : cases) {
    const auto selector = parse(c.selector);
    // Stops at the first unreadable selector, because the next line dereferences the result.
    ASSERT_TRUE(selector.has_value()) << c.selector;
    EXPECT_EQ(names(index, *selector), c.expected) << c.selector;
  }
}

TEST(Selectors, UnreadableOnesAreRefused) {
  // One bad part refuses the whole list, as in "p," and ",p". Some entries are valid CSS that this
  // parser does not take, such as :is(p), p:hover and 2n of p.
  const char* cases[] = {"",
                         "p,",
                         ",p",
                         "p >",
                         "> p",
                         "p::before",
                         "p:hover",
                         "a|b",
                         "*|p",
                         "[x",
                         "[x=]",
                         "[x=a b]",
                         "[x='a",
                         "#1a",
                         "p..q",
                         ":not()",
                         "p:not(",
                         ":nth-child(n+)",
                         ":nth-child(2n of p)",
                         "p q)",
                         "p{",
                         "[x=a i s]",
                         "p > > q",
                         ":is(p)",
                         ":nth-child()"};
  for (const char* text : cases) EXPECT_FALSE(parse_list(text).has_value()) << text;
  // A single selector is wanted here, so a readable list of two is refused as well.
  EXPECT_FALSE(parse("p, q").has_value());
  EXPECT_EQ(parse_list("p, q > r,s")->size(), 3u);
}

TEST(Selectors, Specificity) {
  struct Case {
    const char* selector;
    Specificity expected;
  };
  // The three numbers count ids, then classes, attributes and pseudo-classes, then types. :not()
  // adds nothing itself but passes on its most specific argument: :not(#a, .b) p takes {1, 0, 0}
  // from #a and one type from p, which gives {1, 0, 1}.
  const Case cases[] = {
      {"*", {0, 0, 0}},
      {"li", {0, 0, 1}},
      {"ul li", {0, 0, 2}},
      {".a", {0, 1, 0}},
      {"#x", {1, 0, 0}},
      {"a[href]:first-child", {0, 2, 1}},
      {"li:only-child", {0, 1, 1}},
      {":not(#a, .b) p", {1, 0, 1}},
      {"div > :not(p)", {0, 0, 2}},
      {"#a #b .c .d e f", {2, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.selector)->specificity, c.expected) << c.selector;
  }
  // The packed form must order like the three numbers read from left to right, so five classes
  // stay below one id.
  EXPECT_LT((Specificity{0, 5, 0}.packed()), (Specificity{1, 0, 0}.packed()));
  EXPECT_LT((Specificity{0, 0, 9}.packed()), (Specificity{0, 1, 0}.packed()));
}

TEST(Selectors, HugeInputsEndWithoutRecursion) {
  // A selector of 10,000 compounds.
  std::string long_chain;
  for (int i = 0; i < 10'000; ++i) long_chain += "div ";
  long_chain += "p";
  const auto chain = parse(long_chain);
  ASSERT_TRUE(chain.has_value());
  EXPECT_EQ(chain->compounds.size(), 10'001u);

  // :not() nested far deeper than the 32 levels read.
  std::string nested;
  // The parentheses are balanced, so it is the depth alone that refuses this text; the 30 levels
  // below are within the limit and pass.
  for (int i = 0; i < 10'000; ++i) nested += ":not(";
  EXPECT_FALSE(parse_list(nested + "p" + std::string(10'000, ')')).has_value());
  std::string shallow;
  for (int i = 0; i < 30; ++i) shallow += ":not(";
  EXPECT_TRUE(parse_list(shallow + "p" + std::string(30, ')')).has_value());

  // 500 nested divs around a paragraph, and 100,000 sibling spans: the chains fail early.
  std::string deep;
  // The divs are never closed, so the paragraph, the spans and the final b are all siblings inside
  // the innermost one.
  for (int i = 0; i < 500; ++i) deep += "<div>";
  deep += "<p n=deep></p>";
  for (int i = 0; i < 100'000; ++i) deep += "<span></span>";
  deep += "<b n=last></b>";
  dom::Element root = dom::parse_document(deep);
  const Index index(root);
  // The chain asks for 10,000 div ancestors and the paragraph has 500.
  EXPECT_EQ(names(index, *chain), "");
  std::string near_chain;
  // 400 ancestors fit within the 500, and the spare ones must not prevent the match.
  for (int i = 0; i < 400; ++i) near_chain += "div ";
  EXPECT_EQ(names(index, *parse(near_chain + "p")), "deep");
  EXPECT_EQ(names(index, *parse("section div p")), "");
  // No i exists, so the search has to give up behind 100,000 spans; with p in its place the same
  // walk succeeds.
  EXPECT_EQ(names(index, *parse("i ~ span ~ b")), "");
  EXPECT_EQ(names(index, *parse("p ~ span ~ b")), "last");
  EXPECT_EQ(names(index, *parse("span:nth-last-child(2) + b")), "last");
}

}  // namespace
}  // namespace kimbet::publish::css
