// The export look: tags and templates laid over the defaults.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"
#include "conversion/templates/look.h"
#include "templates/decoded.h"

namespace kimbet::conversion::templates {
namespace {

using FontTable = std::vector<std::pair<std::string, std::string>>;

using templates::testing::decoded;

// Checks how Look::create turns a language tag, an optional template and an optional date into the
// finished values for an export. The tag selects the language entry, paper, direction and proofing
// languages; the template's values then go over those, and fonts are settled class by class for
// each role. Lengths come out as whole twentieths of a point and font sizes as half-points,
// rounded and held within the range of their type. A null template is allowed and leaves the
// language's defaults. The date line needs both a template with a date style and a date that can
// be read.
TEST(Look, WithoutATemplateFollowsTheLanguagesDefaults) {
  const Look look = Look::create("ja", nullptr, std::nullopt);
  // A4 in twentieths of a point, 1440 to the inch: 210 mm / 25.4 * 1440 = 11905.5, rounded to
  // 11906.
  EXPECT_EQ(look.page_width, 11906u);
  EXPECT_EQ(look.page_height, 16838u);
  EXPECT_EQ(look.half_points, 24u);
  EXPECT_EQ(look.margins, (std::array<std::int32_t, 4>{1080, 1080, 1080, 1080}));
  // 17/12 has no exact binary form, so the comparison allows for the last bits.
  EXPECT_DOUBLE_EQ(look.line, 17.0 / 12.0);
  EXPECT_FALSE(look.exact_line);
  EXPECT_EQ(look.after, 160u);
  EXPECT_FALSE(look.indent);
  EXPECT_FALSE(look.heading_space);
  EXPECT_FALSE(look.rtl);
  EXPECT_EQ(look.align, Align::Start);
  // One role can draw on two entries: Calibri comes from the fallback, Yu Mincho from Japanese.
  EXPECT_EQ(look.fonts.body, (Fonts{"Calibri", "Yu Mincho", {}}));
  EXPECT_EQ(look.fonts.heading, (Fonts{"Calibri", "Yu Gothic", {}}));
  // The title follows the heading and not the body, which is why it has Yu Gothic here.
  EXPECT_EQ(look.fonts.title, look.fonts.heading);
  // Code keeps its own Latin font but takes the East Asian one from the body.
  EXPECT_EQ(look.fonts.code, (Fonts{"Consolas", "Yu Mincho", {}}));
  // The language's tag goes into the slot of its script, and the Latin slot is filled with en-US.
  EXPECT_EQ(look.proofing, (Proofing{"en-US", "ja-JP", {}}));
  // Each name is listed once, in the order the roles first use it: body, heading, title, code. The
  // second name is its alternate.
  EXPECT_EQ(look.font_table, (FontTable{{"Calibri", "Arial"},
                                        {"Yu Mincho", "Hiragino Mincho ProN"},
                                        {"Yu Gothic", "Hiragino Sans"},
                                        {"Consolas", "Menlo"}}));
  EXPECT_EQ(look.digits, "latn");
  EXPECT_FALSE(look.title || look.page_numbers || look.date);
  EXPECT_TRUE(look.headings.empty() && look.numbering.empty());
}

TEST(Look, ReadsTheTagsLanguageRegionAndScript) {
  // For Chinese the script decides before the region: zh-Hans-TW gives zh-CN and zh-Hant-CN gives
  // zh-TW. Without a script, TW, HK and MO lead to zh-TW and the rest to zh-CN. Other languages
  // keep the region given, so de-AT stays de-AT. Paper follows the region even when the language
  // has no entry: fil-PH has no proofing language but gets Letter, 12240 wide. Case does not
  // matter, and "_" separates like "-".
  const struct {
    const char* tag;
    Proofing proofing;
    std::uint32_t page_width;
  } cases[] = {
      {"zh", {"en-US", "zh-CN", {}}, 11906},
      {"zh-CN", {"en-US", "zh-CN", {}}, 11906},
      {"zh-Hans-TW", {"en-US", "zh-CN", {}}, 11906},
      {"zh-SG", {"en-US", "zh-CN", {}}, 11906},
      {"zh-TW", {"en-US", "zh-TW", {}}, 11906},
      {"zh_HK", {"en-US", "zh-TW", {}}, 11906},
      {"zh-mo", {"en-US", "zh-TW", {}}, 11906},
      {"zh-Hant", {"en-US", "zh-TW", {}}, 11906},
      {"zh-Hant-CN", {"en-US", "zh-TW", {}}, 11906},
      {"ZH-hant-x-tw", {"en-US", "zh-TW", {}}, 11906},
      {"zh-Latn-TW", {"en-US", "zh-CN", {}}, 11906},  // a script other than hant
      {"en", {"en-US", {}, {}}, 12240},
      {"en-US", {"en-US", {}, {}}, 12240},
      {"en-GB", {"en-GB", {}, {}}, 11906},
      {"en-IN", {"en-IN", {}, {}}, 11906},
      {"en-gb-US", {"en-GB", {}, {}}, 11906},  // the first region counts
      {"en--_GB", {"en-GB", {}, {}}, 11906},   // empty subtags are skipped
      {"en-x-US", {"en-US", {}, {}}, 12240},   // a singleton ends the reading
      {"en-Latn-419", {"en-419", {}, {}}, 11906},
      {"en-basiclatin-CA", {"en-CA", {}, {}}, 12240},
      {"es-MX", {"es-MX", {}, {}}, 12240},
      {"es", {"es-ES", {}, {}}, 11906},
      {"fr-CA", {"fr-CA", {}, {}}, 12240},
      {"fil-PH", {}, 12240},
      {"de-AT", {"de-AT", {}, {}}, 11906},
      {"de", {"de-DE", {}, {}}, 11906},
      {"DE_at", {"de-AT", {}, {}}, 11906},
      {"pt-PT", {"pt-PT", {}, {}}, 11906},
      {"pt", {"pt-BR", {}, {}}, 11906},
      {"ko-KR", {"en-US", "ko-KR", {}}, 11906},
      {"ar-SA", {"en-US", {}, "ar-SA"}, 11906},
      {"th", {"en-US", {}, "th-TH"}, 11906},
      {"it-IT", {}, 11906},
      // Tags that read as a language without an entry.
      {"", {}, 11906},
      {"_", {}, 11906},
      {"-US", {}, 12240},
      {"zh-", {"en-US", "zh-CN", {}}, 11906},
      {"日本語", {}, 11906},
      {"\xFF\xFE-US", {}, 12240},
  };
  for (const auto& [tag, proofing, page_width] : cases) {
    SCOPED_TRACE(tag);
    const Look look = Look::create(tag, nullptr, std::nullopt);
    EXPECT_EQ(look.proofing, proofing);
    EXPECT_EQ(look.page_width, page_width);
  }
  // A tag of 64 KiB must neither fail nor match an entry, and a region at its very end still
  // counts.
  const std::string huge(64 * 1024, 'a');
  EXPECT_EQ(Look::create(huge, nullptr, "2024-03-11").proofing, Proofing{});
  EXPECT_EQ(Look::create(huge + "-US", nullptr, std::nullopt).page_width, 12240u);
}

TEST(Look, TakesDirectionSizeAndFontsFromTheLanguage) {
  const Look arabic = Look::create("ar-SA", nullptr, std::nullopt);
  EXPECT_TRUE(arabic.rtl);
  // The entry's 14 points become 28 half-points; Thai's 16 become 32 below.
  EXPECT_EQ(arabic.half_points, 28u);
  EXPECT_EQ(arabic.fonts.body, (Fonts{"Calibri", {}, "Sakkal Majalla"}));
  EXPECT_EQ(arabic.fonts.code, (Fonts{"Consolas", {}, "Sakkal Majalla"}));
  EXPECT_EQ(arabic.digits, "arab");
  EXPECT_EQ(Look::create("th", nullptr, std::nullopt).half_points, 32u);
  // Pretendard serves both the Latin and the East Asian class but is listed once. Calibri is
  // missing because Korean replaces it in the body, and the heading follows.
  EXPECT_EQ(Look::create("ko", nullptr, std::nullopt).font_table,
            (FontTable{{"Pretendard", "Malgun Gothic"}, {"Consolas", "Menlo"}}));
  // Direction comes from the language's entry or from a subtag that is exactly "arab", in any case
  // and at any place, even after the singleton in en-u-nu-arab, where the reading of regions has
  // stopped. An entry's direction stands against another script, so ar-Latn stays right-to-left,
  // while "arabic" is not a match.
  const struct {
    const char* tag;
    bool rtl;
  } directions[] = {{"ms-Arab", true},  {"ms-ARAB-MY", true},   {"xx-arab", true},
                    {"arab", true},     {"en-u-nu-arab", true}, {"he", true},
                    {"fa_", true},      {"ar-Latn", true},      {"ms", false},
                    {"ms-Latn", false}, {"en", false},          {"arabic", false}};
  for (const auto& [tag, rtl] : directions) {
    EXPECT_EQ(Look::create(tag, nullptr, std::nullopt).rtl, rtl) << tag;
  }
  // fa, ur and he give no fonts of their own.
  EXPECT_EQ(Look::create("he", nullptr, std::nullopt).fonts.body, (Fonts{"Calibri", {}, {}}));
  EXPECT_EQ(Look::create("fa", nullptr, std::nullopt).digits, "arabext");
}

TEST(Look, LaysTheTemplateOverTheDefaults) {
  // Halves round up: 10.25 points are 20.5 half-points and give 21. Values out of range are held
  // at the limit, so size -3 gives 0 and 1e300 the largest 64-bit number. An indent in characters
  // uses the font size in force: 2 * 16 points * 20 = 640, and Thai's default 16 gives 320 for one
  // character. It also wins over "indent", which is in centimetres: 1.25 / 2.54 * 1440 = 708.7, so
  // 709.
  const struct {
    const char* tag;
    const char* text;
    // A plain function pointer is enough because the lambdas capture nothing; each case can then
    // check just the fields it affects.
    void (*check)(const Look&);
  } cases[] = {
      {"th", R"({"size": 12})", [](const Look& l) { EXPECT_EQ(l.half_points, 24u); }},
      {"en", R"({"size": 10.25})", [](const Look& l) { EXPECT_EQ(l.half_points, 21u); }},
      {"en", R"({"size": 10.75})", [](const Look& l) { EXPECT_EQ(l.half_points, 22u); }},
      {"en", R"({"size": -3})", [](const Look& l) { EXPECT_EQ(l.half_points, 0u); }},
      {"en", R"({"size": 1e300})",
       [](const Look& l) { EXPECT_EQ(l.half_points, 18446744073709551615u); }},
      {"ar-SA", R"({"rtl": false})", [](const Look& l) { EXPECT_FALSE(l.rtl); }},
      {"en", R"({"rtl": true})", [](const Look& l) { EXPECT_TRUE(l.rtl); }},
      {"en-US", R"({"paper": "a4"})", [](const Look& l) { EXPECT_EQ(l.page_height, 16838u); }},
      {"de", R"({"paper": "letter"})", [](const Look& l) { EXPECT_EQ(l.page_height, 15840u); }},
      {"en", R"({"pitch": 18})",
       [](const Look& l) {
         // A pitch is an exact line height in points, whereas "line" is a multiple. The flag tells
         // them apart, and the pitch wins when both are given.
         EXPECT_EQ(l.line, 18);
         EXPECT_TRUE(l.exact_line);
       }},
      {"en", R"({"line": 1.5})",
       [](const Look& l) {
         EXPECT_EQ(l.line, 1.5);
         EXPECT_FALSE(l.exact_line);
       }},
      {"en", R"({"line": 1.5, "pitch": 28})", [](const Look& l) { EXPECT_EQ(l.line, 28); }},
      {"en", R"({"indentChars": 2, "size": 16})", [](const Look& l) { EXPECT_EQ(l.indent, 640); }},
      {"th", R"({"indentChars": 1})", [](const Look& l) { EXPECT_EQ(l.indent, 320); }},
      {"en", R"({"indentChars": -1})", [](const Look& l) { EXPECT_EQ(l.indent, 0); }},
      {"en", R"({"indent": 1.25})", [](const Look& l) { EXPECT_EQ(l.indent, 709); }},
      {"en", R"({"indent": -1.25})", [](const Look& l) { EXPECT_EQ(l.indent, -709); }},
      {"en", R"({"indent": 1.25, "indentChars": 2})",
       [](const Look& l) { EXPECT_EQ(l.indent, 480); }},
      {"en", R"({"indent": 1e12})", [](const Look& l) { EXPECT_EQ(l.indent, 2147483647); }},
      {"en", R"({"margins": [25.4, 30, -10, 1e20]})",
       [](const Look& l) {
         // Margins are in millimetres: 30 / 25.4 * 1440 = 1700.8 gives 1701. They are signed, so
         // -10 gives -567, and 1e20 stops at the 32-bit maximum.
         EXPECT_EQ(l.margins, (std::array<std::int32_t, 4>{1440, 1701, -567, 2147483647}));
       }},
      {"en", R"({"margins": [-1e20, 0.017638, 0.0529, 0]})",
       [](const Look& l) {
         // The small values show rounding rather than cutting off: 0.0529 mm is 2.999 and gives 3.
         // The lowest value is written as a subtraction because 2147483648 does not fit an int.
         EXPECT_EQ(l.margins, (std::array<std::int32_t, 4>{-2147483647 - 1, 1, 3, 0}));
       }},
      {"en", R"({"after": 0.025})", [](const Look& l) { EXPECT_EQ(l.after, 1u); }},
      {"en", R"({"after": 0.024})", [](const Look& l) { EXPECT_EQ(l.after, 0u); }},
      {"en", R"({"after": -6})", [](const Look& l) { EXPECT_EQ(l.after, 0u); }},
      {"en", R"({"after": 11})", [](const Look& l) { EXPECT_EQ(l.after, 220u); }},
      {"en", R"({"headingSpace": [12, -6]})",
       [](const Look& l) {
         // Points times 20, so 12 gives 240. Spacing is unsigned, and a negative value becomes 0.
         EXPECT_EQ(l.heading_space, (std::pair<std::uint32_t, std::uint32_t>{240, 0}));
       }},
      {"en", R"({"headingSpace": [1e10, 0.025]})",
       [](const Look& l) {
         EXPECT_EQ(l.heading_space, (std::pair<std::uint32_t, std::uint32_t>{4294967295, 1}));
       }},
      {"en", R"({"align": "justify"})", [](const Look& l) { EXPECT_EQ(l.align, Align::Justify); }},
      // Fonts: each class the first name given, by role.
      {"ja", R"({"fonts": {"body": {"latin": "B"}}})",
       [](const Look& l) {
         EXPECT_EQ(l.fonts.body, (Fonts{"B", "Yu Mincho", {}}));
         // The template's body font reaches the heading wherever the language gives the heading no
         // name of its own; code keeps Consolas even so.
         EXPECT_EQ(l.fonts.heading, (Fonts{"B", "Yu Gothic", {}}));
         EXPECT_EQ(l.fonts.code, (Fonts{"Consolas", "Yu Mincho", {}}));
         EXPECT_EQ(l.font_table, (FontTable{{"B", ""},
                                            {"Yu Mincho", "Hiragino Mincho ProN"},
                                            {"Yu Gothic", "Hiragino Sans"},
                                            {"Consolas", "Menlo"}}));
       }},
      {"ja", R"({"fonts": {"body": {"eastAsia": "E", "complex": "C"}, "title": {"latin": "T"},
                          "code": {"eastAsia": ""}}})",
       [](const Look& l) {
         // The template's body name E comes before the language's own heading font, Yu Gothic.
         EXPECT_EQ(l.fonts.heading, (Fonts{"Calibri", "E", "C"}));
         EXPECT_EQ(l.fonts.title, (Fonts{"T", "E", "C"}));
         // An empty name counts as chosen: it stops the search, so E does not come through, and it
         // enters the font table as well.
         EXPECT_EQ(l.fonts.code, (Fonts{"Consolas", "", "C"}));
         EXPECT_EQ(l.font_table, (FontTable{{"Calibri", "Arial"},
                                            {"E", ""},
                                            {"C", ""},
                                            {"T", ""},
                                            {"Consolas", "Menlo"},
                                            {"", ""}}));
       }},
      {"ko", R"({"fonts": {"heading": {"latin": "H"}},
                 "headings": [{"font": {"eastAsia": "Pretendard"}}, {"font": {"latin": "宋体"}}],
                 "title": {"font": {"latin": "Own title"}}})",
       [](const Look& l) {
         EXPECT_EQ(l.fonts.heading, (Fonts{"H", "Pretendard", {}}));
         // Fonts of the heading styles follow those of the roles, and names already listed are not
         // repeated. The title style's own font is not listed.
         EXPECT_EQ(l.font_table, (FontTable{{"Pretendard", "Malgun Gothic"},
                                            {"H", ""},
                                            {"Consolas", "Menlo"},
                                            {"宋体", "STSong"}}));
       }},
      {"en", R"({"fonts": {"body": {"latin": "calibri"}}})",
       [](const Look& l) {
         EXPECT_EQ(l.font_table, (FontTable{{"calibri", ""}, {"Consolas", "Menlo"}}));
       }},
  };
  for (const auto& [tag, text, check] : cases) {
    SCOPED_TRACE(std::string(tag) + " " + text);
    const Template chosen = decoded(text);
    // The template is passed by address, so it has to be a named object that outlives the call.
    check(Look::create(tag, &chosen, std::nullopt));
  }
}

TEST(Look, CopiesTheTemplatesStylesAndWritesItsDateLine) {
  const Template* chosen = find("china-gbt9704");
  ASSERT_NE(chosen, nullptr);
  const Look look = Look::create("zh-CN", chosen, "2026-10-08");
  EXPECT_EQ(look.title, chosen->title);
  EXPECT_EQ(look.headings, chosen->headings);
  EXPECT_EQ(look.numbering, chosen->numbering);
  EXPECT_EQ(look.page_numbers, chosen->page_numbers);
  // Month and day are written without a leading zero: 08 becomes 8.
  EXPECT_EQ(look.date, "2026年10月8日");
  EXPECT_EQ(look.date_align, Align::End);
  EXPECT_EQ(look.half_points, 32u);
  EXPECT_EQ(look.line, 28);
  EXPECT_TRUE(look.exact_line);
  EXPECT_EQ(look.indent, 640);
  // At 1440 to the inch these correspond to 37, 26, 35 and 28 mm.
  EXPECT_EQ(look.margins, (std::array<std::int32_t, 4>{2098, 1474, 1984, 1587}));
  EXPECT_EQ(look.fonts.body, (Fonts{"Times New Roman", "仿宋", {}}));
  EXPECT_EQ(look.fonts.heading, (Fonts{"Times New Roman", "仿宋", {}}));
  EXPECT_EQ(look.fonts.title, (Fonts{"Times New Roman", "宋体", {}}));
  EXPECT_EQ(look.fonts.code, (Fonts{"Consolas", "仿宋", {}}));
  // The last two fonts belong to none of the four roles; they come from the heading styles and so
  // stand at the end.
  EXPECT_EQ(look.font_table, (FontTable{{"Times New Roman", ""},
                                        {"仿宋", "STFangsong"},
                                        {"宋体", "STSong"},
                                        {"Consolas", "Menlo"},
                                        {"黑体", "STHeiti"},
                                        {"楷体", "STKaiti"}}));
  // The ways to end up without a date line: no date, a date not written as year-month-day, a
  // template without a date style, and no template. None of them is an error.
  EXPECT_EQ(Look::create("zh-CN", chosen, std::nullopt).date, std::nullopt);
  EXPECT_EQ(Look::create("zh-CN", chosen, "10/08/2026").date, std::nullopt);
  const Template undated = decoded("{}");
  EXPECT_EQ(Look::create("zh-CN", &undated, "2026-10-08").date, std::nullopt);
  EXPECT_EQ(Look::create("zh-CN", nullptr, "2026-10-08").date, std::nullopt);
}

}  // namespace
}  // namespace kimbet::conversion::templates
