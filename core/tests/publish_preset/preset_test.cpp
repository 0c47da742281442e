/*
 * Checks the preset reader, the rules a preset has to keep, the built-in list and the style sheets
 * of the looks. Reading and validating are separate steps: deserialize refuses a text with a
 * message and position, and validate then names the key of a broken rule, given the id the preset
 * should have. The rule cases mostly start from a valid text and change one thing, so that the key
 * reported belongs to that change. Messages, field order, counts and sheet excerpts are compared
 * exactly and have to be updated together with the presets.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "publish/preset/looks.h"
#include "publish/preset/preset.h"

namespace kimbet::publish::preset {
namespace {

// A preset text that passes every rule, with `more` members added to it.
std::string valid(const std::string& more = "") {
  // `more` must not repeat a member given here, because the reader refuses duplicate fields. Cases
  // that change the id, the name key or the allowed tags and attributes therefore spell out their
  // whole text.
  return R"({"id":"x","name_key":"ui.publishX","allow_tags":["p"],"allow_attrs":{"*":["style"]})" +
         (more.empty() ? std::string() : "," + more) + "}";
}

// The reader's refusal, or "" when the text reads.
std::string refusal(std::string_view text) {
  Result<Preset> read = Preset::deserialize(text);
  return read ? "" : read.error().text();
}

// The rule the text breaks against the id "x", or "" when it keeps them all.
std::string broken(std::string_view text) {
  Result<Preset> read = Preset::deserialize(text);
  // ASSERT_TRUE would return without a value, which does not compile in a function that returns a
  // string. The "?" below matches no expected text, so the case fails in its own comparison as
  // well.
  EXPECT_TRUE(read.ok()) << text << ": " << read.error().text();
  if (!read) return "?";
  // Validated against "x" whatever id the text holds, which is how the cases reach the id rule.
  Status checked = read->validate("x");
  return checked ? "" : checked.error().text();
}

TEST(PresetReader, RefusesWithTheReadersMessageAndPosition) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Column 140 is the 64th bracket of the second run: 64 brackets, 12 characters for the object
  // and its key, then 64 more. Depth is what gets reported, although nested arrays fit no preset
  // in the first place.
  const std::string nested = std::string(64, '[') + "{\"headings\":" + std::string(70, '[');
  const Case cases[] = {
      {R"({"id":"x","id":"y"})", "duplicate field `id` at line 1 column 14"},
      {R"({"code":{"wrap":"none","wrap":"none"}})", "duplicate field `wrap` at line 1 column 29"},
      {"{\n  \"Id\": \"x\"}",
       "unknown field `Id`, expected one of `id`, `name_key`, `ready`, `image_default`, "
       "`image_allowed`, `image_fallback`, `embed_budget`, `output`, `inline_styles`, `strip`, "
       "`allow_tags`, `allow_attrs`, `links`, `keep_link_hosts`, `headings`, `tables`, `code`, "
       "`math`, `footnotes`, `tasks`, `alerts`, `ruby`, `theme`, `themes`, `cjk`, `limits`, "
       "`preview`, `layout`, `declare_ai`, `notion_callouts` at line 2 column 6"},
      {R"({"code":{"colour":"x"}})",
       "unknown field `colour`, expected one of `block`, `inline`, `wrap` at line 1 column 17"},
      {R"({"ready":"yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 14"},
      {R"({"output":"HTML"})",
       "unknown variant `HTML`, expected one of `html`, `markdown`, `image`, `files` at line 1 "
       "column 16"},
      {R"({"image_default":["embed"]})", "expected value at line 1 column 26"},
      {R"({"allow_tags":"p"})",
       "invalid type: string \"p\", expected a sequence at line 1 column 17"},
      {R"({"headings":{"max_level":256}})",
       "invalid value: integer `256`, expected u8 at line 1 column 28"},
      {R"({"headings":{"max_level":-1}})",
       "invalid value: integer `-1`, expected u8 at line 1 column 27"},
      {R"({"theme":{"palette":"named"}})",
       "invalid type: unit variant, expected newtype variant at line 1 column 27"},
      {R"({"limits":{"title":"32"}})",
       "invalid type: string \"32\", expected u64 at line 1 column 23"},
      {R"({"preview":[700,20,1]})",
       "invalid length 3, expected 2 elements in sequence at line 1 column 21"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\t\r ", ""},
      {nested, "recursion limit exceeded at line 1 column 140"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.expected) << c.text;
}

TEST(PresetReader, DefaultsArraysAndNamedForms) {
  const Result<Preset> empty = Preset::deserialize("{}");
  ASSERT_TRUE(empty.ok());
  // An empty object reads as a default preset. It is still refused by validate, which wants an id,
  // so reading without an error does not make a preset usable.
  EXPECT_EQ(*empty, Preset{});
  // 24 MiB, as 24 * 1,048,576.
  EXPECT_EQ(empty->embed_budget, 25'165'824u);
  EXPECT_EQ(empty->image_allowed,
            (std::vector<Strategy>{Strategy::Embed, Strategy::Steps, Strategy::KeepUrl}));
  EXPECT_EQ(empty->preview, (Preview{816, 96}));
  EXPECT_EQ(empty->math, Math::Text);

  // Members left out of a nested object keep their defaults, so a width alone leaves the padding
  // at 96. A null limit is the same as none.
  const Result<Preset> partial = Preset::deserialize(
      R"({"headings":{"max_level":3},"preview":{"width":700},"limits":{"title":null},)"
      R"("theme":{"palette":{"named":"ink"}},"code":{"inline":"text"},)"
      R"("allow_attrs":{"td":["a"],"*":["b"]},"image_allowed":["steps","steps"]})");
  ASSERT_TRUE(partial.ok()) << partial.error().text();
  EXPECT_EQ(partial->headings, (Headings{3, std::nullopt}));
  EXPECT_EQ(partial->preview, (Preview{700, 96}));
  EXPECT_EQ(partial->limits, Limits{});
  EXPECT_EQ(partial->theme.palette, (Palette{Palette::Kind::Named, "ink"}));
  EXPECT_EQ(partial->theme.fonts, Fonts::System);
  EXPECT_EQ(partial->code, (Code{CodeBlock::Styled, CodeInline::Text, Wrap::None}));
  // The map is ordered by key and not by the text: "*" sorts before "td", though it was written
  // second.
  EXPECT_EQ(partial->allow_attrs.begin()->first, "*");
  // Repeated entries are kept as they are; the duplicate rule is about fields.
  EXPECT_EQ(partial->image_allowed, (std::vector<Strategy>{Strategy::Steps, Strategy::Steps}));

  // A struct may also be written as an array, its values taken in field order: id, name_key,
  // ready, image_default, image_allowed, image_fallback, embed_budget. Fields past the end keep
  // their defaults, as `output` does. Moving a field in the struct changes what such an array
  // means.
  const Result<Preset> arrays =
      Preset::deserialize(R"(["x","ui.publishX",false,"steps",["steps"],"embed",7])");
  ASSERT_TRUE(arrays.ok()) << arrays.error().text();
  EXPECT_EQ(arrays->id, "x");
  EXPECT_FALSE(arrays->ready);
  EXPECT_EQ(arrays->image_default, Strategy::Steps);
  EXPECT_EQ(arrays->embed_budget, 7u);
  EXPECT_EQ(arrays->output, Output::Html);
  EXPECT_EQ(Preset::deserialize(R"({"headings":[4]})")->headings, (Headings{4, std::nullopt}));

  // A variant without a value may be a bare string or an object holding null. "named" has a value,
  // so its bare form is refused in the reader's cases above.
  for (const char* palette : {R"("window")", R"({"window":null})"}) {
    const Result<Preset> read =
        Preset::deserialize(std::string(R"({"theme":{"palette":)") + palette + "}}");
    ASSERT_TRUE(read.ok()) << palette;
    EXPECT_EQ(read->theme.palette.kind, Palette::Kind::Window);
  }
}

// A preset that is not ready may leave out the tags and attributes, but its id, name key and
// layout are still checked. HTML output with inline styles needs "style" among the allowed
// attributes; markdown output needs no tags. The sections layout wants the section tag with
// "data-kimbet" allowed on that tag itself, and an entry under "*" does not do. Endnotes require
// links to be turned into footnotes.
TEST(PresetRules, EachRuleNamesItsKey) {
  struct Case {
    std::string text;
    std::string expected;  // "" when the preset passes
  };
  // The number cases sit on both sides of a bound. Heading levels stop short of 0 and 7, and
  // collapse_to runs from 1 to max_level, so with 3 a 3 passes and a 4 does not. The width runs
  // from 200 to 2000 and must exceed twice the padding: 200 with 99 leaves 2 pixels, 200 with 100
  // leaves none. The default image strategy has to be in the allowed list, which an empty list
  // cannot satisfy, while "keep-url" is refused as a fallback even though it is allowed by
  // default.
  const Case cases[] = {
      {valid(), ""},
      {"{}", "publish preset x: id"},
      {R"({"id":"y","name_key":"ui.publishX","ready":false})", "publish preset x: id"},
      {R"({"id":"X","name_key":"ui.publishX"})", "publish preset x: id"},
      {R"({"id":"x","name_key":"ui.publis","ready":false})", "publish preset x: name_key"},
      {R"({"id":"x","name_key":"ui.publish","ready":false})", ""},
      {R"({"id":"x","name_key":"ux.publishX","ready":false})", "publish preset x: name_key"},
      {valid(R"("image_allowed":[])"), "publish preset x: image_default"},
      {valid(R"("image_default":"keep-url","image_allowed":["embed"])"),
       "publish preset x: image_default"},
      {valid(R"("image_fallback":"keep-url")"), "publish preset x: image_fallback"},
      {valid(R"("headings":{"max_level":0})"), "publish preset x: headings"},
      {valid(R"("headings":{"max_level":7})"), "publish preset x: headings"},
      {valid(R"("headings":{"max_level":3,"collapse_to":0})"), "publish preset x: headings"},
      {valid(R"("headings":{"max_level":3,"collapse_to":4})"), "publish preset x: headings"},
      {valid(R"("headings":{"max_level":3,"collapse_to":3})"), ""},
      {valid(R"("theme":{"palette":{"named":"blue"}})"), "publish preset x: theme.palette"},
      {valid(R"("theme":{"palette":{"named":"Ink"}})"), "publish preset x: theme.palette"},
      {valid(R"("themes":["simple","Ink"])"), "publish preset x: themes"},
      {valid(R"("themes":["night","simple"])"), ""},
      {valid(R"("preview":{"width":200,"padding":99})"), ""},
      {valid(R"("preview":{"width":200,"padding":100})"), "publish preset x: preview"},
      {valid(R"("preview":{"width":199,"padding":0})"), "publish preset x: preview"},
      {valid(R"("preview":{"width":2001,"padding":0})"), "publish preset x: preview"},
      {valid(R"("preview":{"width":2000,"padding":4294967295})"), "publish preset x: preview"},
      {R"({"id":"x","name_key":"ui.publishX"})", "publish preset x: allow_tags"},
      {R"({"id":"x","name_key":"ui.publishX","ready":false})", ""},
      {R"({"id":"x","name_key":"ui.publishX","output":"markdown"})", ""},
      {R"({"id":"x","name_key":"ui.publishX","allow_tags":["p"],"allow_attrs":{"p":["class"]}})",
       "publish preset x: allow_attrs"},
      {R"({"id":"x","name_key":"ui.publishX","allow_tags":["p"],"allow_attrs":{"p":["style"]}})",
       ""},
      {R"({"id":"x","name_key":"ui.publishX","allow_tags":["p"],"inline_styles":false})", ""},
      {valid(R"("layout":"sections")"), "publish preset x: layout"},
      {R"({"id":"x","name_key":"ui.publishX","ready":false,"layout":"sections"})",
       "publish preset x: layout"},
      {R"({"id":"x","name_key":"ui.publishX","allow_tags":["section"],"layout":"sections",)"
       R"("allow_attrs":{"*":["style"],"section":["data-kimbet"]}})",
       ""},
      {R"({"id":"x","name_key":"ui.publishX","allow_tags":["section"],"layout":"sections",)"
       R"("allow_attrs":{"*":["style","data-kimbet"]}})",
       "publish preset x: layout"},
      {valid(R"("footnotes":"endnotes","links":"text")"), "publish preset x: footnotes"},
      {valid(R"("footnotes":"endnotes","links":"footnotes")"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(broken(c.text), c.expected) << c.text;
}

TEST(PresetBuiltIn, SevenPresetsInTheirOrder) {
  // Parsed afresh here, then compared with the shared list below.
  const Result<std::vector<Preset>> all = parse_all();
  ASSERT_TRUE(all.ok()) << all.error().text();
  std::vector<std::string> ids;
  std::vector<std::uint32_t> widths;
  for (const Preset& preset : *all) {
    ids.push_back(preset.id);
    widths.push_back(preset.preview.width);
    EXPECT_TRUE(preset.ready);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"wechat", "zhihu", "gdocs", "notion", "word-mail",
                                           "long-image", "static-site"}));
  // Matched to the ids by position, so 690 belongs to zhihu and 680 to word-mail.
  EXPECT_EQ(widths, (std::vector<std::uint32_t>{677, 690, 816, 708, 680, 816, 720}));
  // Two calls return the same object: the list is not built again, and references to its presets
  // can be held across calls.
  EXPECT_EQ(&PRESETS.list(), &PRESETS.list());
  EXPECT_EQ(PRESETS.list(), *all);
  EXPECT_EQ(PRESETS.find("zhihu")->name_key, "ui.publishZhihu");
  EXPECT_EQ(PRESETS.find("Zhihu"), nullptr);
}

TEST(PresetBuiltIn, ValuesOfTheDestinations) {
  const Preset& wechat = *PRESETS.find("wechat");
  EXPECT_EQ(wechat.image_allowed, (std::vector<Strategy>{Strategy::Steps, Strategy::KeepUrl}));
  EXPECT_EQ(wechat.allow_tags.size(), 32u);
  // The whole list for that tag, so nothing besides the attribute the sections layout needs is
  // allowed there by name.
  EXPECT_EQ(wechat.allow_attrs.at("section"), std::vector<std::string>{"data-kimbet"});
  EXPECT_EQ(wechat.links, Links::Footnotes);
  EXPECT_EQ(wechat.footnotes, Footnotes::Endnotes);
  EXPECT_EQ(wechat.keep_link_hosts, std::vector<std::string>{"mp.weixin.qq.com"});
  EXPECT_EQ(wechat.code.wrap, Wrap::PreWrap);
  EXPECT_EQ(wechat.math, Math::Svg);
  EXPECT_EQ(wechat.layout, Layout::Sections);
  EXPECT_TRUE(wechat.declare_ai);
  EXPECT_EQ(wechat.themes, (std::vector<std::string>{"simple", "ink", "teal", "orange", "night"}));
  // Built up from empty limits and compared as a whole, so a limit that is added to wechat but not
  // set here fails the test too.
  Limits limits;
  limits.title = 32;
  limits.title_required = true;
  limits.digest = 120;
  limits.image_px = 1080;
  // 1 MiB, whereas the HTML limit below is a decimal million.
  limits.image_bytes = 1'048'576;
  limits.image_types = std::vector<std::string>{"image/png", "image/jpeg", "image/gif"};
  limits.html_bytes = 1'000'000;
  limits.text_chars = 20'000;
  EXPECT_EQ(wechat.limits, limits);

  const Preset& zhihu = *PRESETS.find("zhihu");
  EXPECT_FALSE(zhihu.strip.classes);
  EXPECT_EQ(zhihu.allow_tags.size(), 28u);
  EXPECT_EQ(zhihu.allow_attrs.at("code"), (std::vector<std::string>{"class", "style"}));
  EXPECT_EQ(zhihu.math, Math::Image);

  const Preset& gdocs = *PRESETS.find("gdocs");
  const Preset& mail = *PRESETS.find("word-mail");
  EXPECT_EQ(gdocs.allow_tags.size(), 35u);
  // The two destinations share their tags and attributes, so a change to one has to be made to the
  // other.
  EXPECT_EQ(gdocs.allow_tags, mail.allow_tags);
  EXPECT_EQ(gdocs.allow_attrs, mail.allow_attrs);
  EXPECT_EQ(gdocs.code.block, CodeBlock::Mono);
  EXPECT_EQ(gdocs.limits.title, 255u);
  EXPECT_EQ(mail.math, Math::Mathml);
  // 100 KiB, as 100 * 1,024.
  EXPECT_EQ(mail.limits.html_bytes, 102'400u);
  EXPECT_EQ(mail.headings, (Headings{6, std::nullopt}));

  const Preset& notion = *PRESETS.find("notion");
  EXPECT_EQ(notion.output, Output::Markdown);
  EXPECT_EQ(notion.math, Math::Text);
  EXPECT_EQ(notion.strip, Strip{});
  EXPECT_TRUE(notion.allow_tags.empty());

  const Preset& long_image = *PRESETS.find("long-image");
  EXPECT_EQ(long_image.image_allowed, std::vector<Strategy>{Strategy::Embed});
  EXPECT_EQ(long_image.theme.fonts, Fonts::Inherit);
  EXPECT_TRUE(long_image.themes.empty());
  EXPECT_EQ(PRESETS.find("static-site")->output, Output::Files);
}

TEST(PresetLooks, FiveLooksOfSharedRootAndOwnRules) {
  // Counts closing braces, which equals the number of rules as long as the sheet is flat; a nested
  // block such as a media query would add one for itself.
  auto rules = [](std::string_view sheet) {
    std::size_t count = 0;
    for (char c : sheet) count += c == '}';
    return count;
  };
  std::vector<std::string_view> names;
  for (const Look& look : LOOKS()) names.push_back(look.name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"simple", "ink", "teal", "orange", "night"}));
  EXPECT_EQ(rules(*theme("simple")), 52u);  // 51 shared rules and :root
  // The 52 from above and 8 of its own; teal adds 1, orange and night 2 each.
  EXPECT_EQ(rules(*theme("ink")), 60u);
  EXPECT_EQ(rules(*theme("teal")), 53u);
  EXPECT_EQ(rules(*theme("orange")), 54u);
  EXPECT_EQ(rules(*theme("night")), 54u);
  // Names are matched exactly, and an unknown or empty one gives no sheet instead of a default
  // look.
  EXPECT_EQ(theme("Ink"), std::nullopt);
  EXPECT_EQ(theme(""), std::nullopt);

  const std::string_view simple = *theme("simple");
  EXPECT_TRUE(simple.starts_with(
      "section[data-kimbet]{font-size:15px;line-height:1.75;letter-spacing:.5px;"));
  EXPECT_NE(simple.find("\nsection[data-kimbet] em,section[data-kimbet] i{font-style:italic}\n"),
            std::string_view::npos);
  EXPECT_NE(simple.find(":root{--wx-text:#333333;--wx-heading:#222222;"), std::string_view::npos);
  // The first mention of --wx-page in this sheet is a use inside var(, whose 4 characters make the
  // offset; a definition placed before it would fail here. If both were missing, npos + 4 would
  // wrap around to 3 and not match.
  EXPECT_EQ(simple.find("--wx-page"), simple.find("var(--wx-page)") + 4);
  // The night look's own rule is the last in its sheet, after the shared ones.
  EXPECT_TRUE(
      theme("night")->ends_with("section[data-kimbet] td{background-color:var(--wx-page)}\n"));
  EXPECT_NE(theme("night")->find(";--wx-page:#22262a;--wx-pad:20px 16px;"), std::string_view::npos);
  EXPECT_NE(theme("teal")->find("--wx-on-accent:#ffffff"), std::string_view::npos);
  // Own rules come after the shared ones, so that they win at equal weight.
  const std::string_view ink = *theme("ink");
  EXPECT_GT(ink.rfind("section[data-kimbet] h2{margin:36px 0 20px;padding:0;border-left:0;"),
            ink.find(":root{"));
}

}  // namespace
}  // namespace kimbet::publish::preset
