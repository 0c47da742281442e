/*
 * Checks what is left of an HTML tree after cleaning it for one destination. Most rows go as text
 * through cleaned(), which parses, cleans and serializes, so elements, attributes and style
 * declarations are judged by the markup that comes out. The filter rules are also asked directly,
 * which pins cases that a whole document would blur, and the last test builds its trees by hand to
 * reach sizes and depths no table row could hold. Nothing is shared between tests but the built-in
 * presets, which are only read.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/dom/parse.h"
#include "publish/dom/write.h"
#include "publish/inline/clean.h"

namespace kimbet::publish::inline_ {
namespace {

// The lookup result is dereferenced without a check, so id must name a preset that exists. A
// misspelt id in a table row would break the run itself, not just fail that row.
const preset::Preset& built_in(std::string_view id) {
  return *preset::PRESETS.find(id);
}

// The tree is a temporary handed straight to clean(), and the serializer writes into out. Expected
// strings therefore have to be in the writer's form, not the input's: dir=rtl comes back as
// dir="rtl".
std::string cleaned(std::string_view html, const preset::Preset& preset) {
  std::string out;
  dom::serialize(clean(dom::parse_fragment(html), preset), false, out);
  return out;
}

TEST(Clean, WhatEachDestinationKeeps) {
  struct Case {
    const char* preset;
    const char* html;
    const char* expected;
  };
  // The same markup can fare differently by preset and by element. Under zhihu a class stays on
  // code but goes from p; under wechat an ol keeps start but loses reversed. Property names match
  // in any case, so LEFT goes, while margin-left stays because merely containing "left" is not
  // enough.
  const Case cases[] = {
      // Blocks that are no div become one where div is allowed, else give way.
      {"wechat", "<div><p>a</p></div>", "<p>a</p>"},
      {"gdocs", "<article><p>a</p></article>", "<div><p>a</p></div>"},
      {"zhihu", "<figure><img src=\"a.png\"><figcaption>c</figcaption></figure>",
       "<img src=\"a.png\">c"},
      {"gdocs", "<dl><dt>t</dt><dd>d</dd></dl>", "<div><div>t</div><div>d</div></div>"},
      // Gone with their content, whatever the destination allows.
      {"gdocs",
       "<p>a<script>x()</script><button>b</button><iframe src=x></iframe><textarea>t</textarea>"
       "<object></object><select><option>o</select></p>",
       "<p>a</p>"},
      {"wechat", "<style>p{}</style><p>a</p>", "<p>a</p>"},
      {"zhihu", "<p>a<svg><circle/></svg><video>v</video><input type=checkbox></p>", "<p>a</p>"},
      // Unknown elements give way to their cleaned content.
      {"wechat", "<p><font color=red><kbd>k</kbd></font></p>", "<p>k</p>"},
      // Attributes: only those allowed, never event handlers, ids or classes under strip.
      {"wechat", "<p id=a class=b style=\"color:red\" title=t onclick=x>a</p>",
       "<p style=\"color:red\">a</p>"},
      {"zhihu", "<code class=\"language-c\" id=x>c</code><p class=k>p</p>",
       "<code class=\"language-c\">c</code><p>p</p>"},
      {"gdocs", "<p dir=rtl on=\"x\" ON-X=\"y\">a</p>", "<p dir=\"rtl\">a</p>"},
      {"wechat",
       "<section data-kimbet=\"\" data-x=1><ol start=3 reversed><li>a</li></ol></section>",
       "<section data-kimbet=\"\"><ol start=\"3\"><li>a</li></ol></section>"},
      // Positioning declarations go; a style of nothing else goes whole.
      {"gdocs",
       "<p style=\"position:absolute;top:0;color:red\">a</p><p style=\"position:fixed\">b</p>",
       "<p style=\"color:red\">a</p><p>b</p>"},
      {"gdocs", "<p style=\"LEFT: 1px; inset-inline-start:0;z-index:2;margin-left:3px\">a</p>",
       "<p style=\"margin-left:3px\">a</p>"},
      // MathML kept whole for word-mail (math "mathml"), scripts still gone.
      {"word-mail",
       "<math display=block style=\"color:red\"><semantics><mi mathvariant=normal>x</mi>"
       "<script>x</script><annotation encoding=\"application/x-tex\">x</annotation></semantics>"
       "</math>",
       "<math display=\"block\" style=\"color:red\"><semantics><mi mathvariant=\"normal\">x</mi>"
       "<annotation encoding=\"application/x-tex\">x</annotation></semantics></math>"},
      {"gdocs", "<p><math><mi>x</mi></math>y</p>", "<p>y</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleaned(c.html, built_in(c.preset)), c.expected) << c.html;
}

TEST(Clean, AddressesThatCanOnlyLeadToAPageOrAPicture) {
  struct Case {
    const char* html;
    bool kept;
  };
  // Addresses are judged after the parser has decoded character references, so "java&#9;script:"
  // arrives with a real tab inside the scheme. Browsers ignore tabs and line breaks there, as they
  // do leading control characters and spaces, so the filter has to see through them too. A colon
  // alone does not make a scheme: in "a/b:c" it follows a slash, so the address is relative and
  // stays.
  const Case cases[] = {
      {"<a href=\"https://example.com/a\">x</a>", true},
      {"<a href=\"HTTP://example.com\">x</a>", true},
      {"<a href=\"mailto:a@example.com\">x</a>", true},
      {"<a href=\"tel:+1\">x</a>", true},
      {"<a href=\"#fn-1\">x</a>", true},
      {"<a href=\"notes/a.html\">x</a>", true},
      {"<a href=\"a/b:c\">x</a>", true},
      {"<a href=\"?q=1\">x</a>", true},
      {"<a href=\"JavaScript:alert(1)\">x</a>", false},
      {"<a href=\"  javascript:alert(1)\">x</a>", false},
      {"<a href=\"java&#9;script:alert(1)\">x</a>", false},
      {"<a href=\"java&#10;scr&#13;ipt:alert(1)\">x</a>", false},
      {"<a href=\"&#1;&#31; javascript:alert(1)\">x</a>", false},
      {"<a href=\"vbscript:msgbox(1)\">x</a>", false},
      {"<a href=\"data:text/html,<script>x</script>\">x</a>", false},
      {"<a href=\"data:image/svg+xml,<svg/onload=x>\">x</a>", false},
      {"<a href=\"file:///etc/passwd\">x</a>", false},
      {"<a href=\"ftp://example.com\">x</a>", false},
      {"<img src=\"data:image/png;base64,AAAA\">", true},
      {"<img src=\"DATA:IMAGE/PNG;base64,AAAA\">", true},
      {"<img src=\"data:text/html,x\">", false},
      {"<img src=\"javascript:x\">", false},
      {"<img src=\"kimbet-image:1\">", false},
  };
  const preset::Preset& gdocs = built_in("gdocs");
  for (const Case& c : cases) {
    const std::string out = cleaned(c.html, gdocs);
    // Looks only for a surviving address attribute, so a row says nothing about whether the
    // element or its text stays. No row may contain "href=" or "src=" anywhere else, or it would
    // count as kept.
    const bool kept =
        out.find("href=") != std::string::npos || out.find("src=") != std::string::npos;
    EXPECT_EQ(kept, c.kept) << c.html << " -> " << out;
  }
}

TEST(Clean, FilterRules) {
  const preset::Preset& wechat = built_in("wechat");
  // Stands in for the attributes a preset allows on one element. With in_math false a name must be
  // in this list, which is why title passes and lang does not.
  const std::vector<std::string_view> allowed = {"style", "title"};
  struct Case {
    dom::Attr attr;
    bool in_math;
    bool kept;
  };
  // Inside math the list is no longer needed for most names, so lang passes there, but event
  // handlers, ids, classes and bad addresses are still refused. The handler test needs more than a
  // leading "on": onclick goes, while "o" and "ON-X" stay. In an ordinary gdocs paragraph ON-X
  // goes all the same, simply because it is not allowed.
  const Case cases[] = {
      {{"on", "x"}, false, false},
      {{"onclick", "x"}, true, false},
      {{"o", "x"}, true, true},
      {{"ON-X", "x"}, true, true},
      {{"id", "a"}, true, false},
      {{"class", "a"}, true, false},
      {{"title", "t"}, false, true},
      {{"lang", "t"}, false, false},
      {{"lang", "t"}, true, true},
      {{"style", "color:red"}, true, true},
      {{"href", "javascript:x"}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keep_attribute(wechat, c.in_math, allowed, c.attr), c.kept) << c.attr.name;
  }
  // Style is the exception inside math: it still has to be allowed, so an empty list refuses what
  // the table above accepts.
  EXPECT_FALSE(keep_attribute(wechat, true, {}, {"style", "color:red"}));
  EXPECT_FALSE(keep_declaration("position"));
  EXPECT_FALSE(keep_declaration("inset-inline-end"));
  EXPECT_TRUE(keep_declaration("margin-top"));
  // A name that starts with "inset" is not enough to be dropped, as the contrast with
  // inset-inline-end shows.
  EXPECT_TRUE(keep_declaration("inset-start"));
}

TEST(Clean, AMegabyteOfStyleAndADeepTree) {
  const preset::Preset& gdocs = built_in("gdocs");
  std::string style;
  while (style.size() < 1'000'000) style += "color:red;top:0;";
  dom::Element element("p");
  element.attrs.push_back({"style", style});
  dom::Nodes nodes;
  nodes.push_back(std::move(element));
  const dom::Nodes out = clean(std::move(nodes), gdocs);
  ASSERT_EQ(out.size(), 1u);
  // Each repeat is 16 characters, of which "color:red;" is 10 and "top:0;" the 6 that go. A
  // million characters make 62,500 repeats, so 625,000 remain, less one because the last
  // declaration is written without its semicolon: 624,999.
  EXPECT_EQ(out[0].element()->attr("style")->size(), style.size() / 16 * 10 - 1);

  // 100,000 nested elements, half of them given way to.
  dom::Nodes deep;
  deep.emplace_back(std::string("x"));
  // Wraps from the inside out: i = 0 puts a div round the "x", i = 1 a font round that, and so on.
  // Growing the tree this way needs no recursion and no parser, so the depth weighs on clean() and
  // on the serializer.
  for (int i = 0; i < 100'000; ++i) {
    dom::Nodes outer;
    dom::Element wrapper(i % 2 == 0 ? "div" : "font");
    wrapper.attrs.push_back({"onclick", "x"});
    outer.push_back(std::move(wrapper).with(std::move(deep)));
    deep = std::move(outer);
  }
  const dom::Nodes shallow = clean(std::move(deep), gdocs);
  std::string written;
  dom::serialize(shallow, false, written);
  // The 50,000 fonts give way and each div loses its onclick, leaving 11 characters per div plus
  // the one "x": 550,001. A shorter result would mean content was lost with a font.
  EXPECT_EQ(written.size(), 50'000 * std::string_view("<div></div>").size() + 1);
}

}  // namespace
}  // namespace kimbet::publish::inline_
