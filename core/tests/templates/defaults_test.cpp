// The built-in template defaults, and the strictness of their text.

#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/templates/defaults.h"

namespace kimbet::conversion::templates {
namespace {

using ::testing::HasSubstr;

// Pins the built-in defaults value by value, then checks the parser for texts of the same format.
// DEFAULTS() gives the table that Look builds on, so a change to a font, size or tag there has to
// be repeated here. The parsing tests use small texts of their own and go through Defaults::parse,
// which returns either a table or an error with its position. Repeated keys are treated in two
// ways: the last one wins among languages and alternates, while a repeated field is refused.
TEST(Defaults, HoldTheBuiltInValues) {
  const Defaults& defaults = DEFAULTS();
  EXPECT_EQ(defaults.id, "default");
  EXPECT_EQ(defaults.notes.size(), 5u);
  // The regions that get Letter paper. The look tests rely on them: en-US, en-CA, es-MX and fil-PH
  // all come out 12240 wide.
  EXPECT_EQ(defaults.letter, (std::vector<std::string>{"US", "CA", "MX", "PH"}));
  // The count closes the list: the fallback, ten entries with only a tag and nine fuller ones make
  // 20. A new language fails here until it is added below.
  EXPECT_EQ(defaults.languages.size(), 20u);
  EXPECT_EQ(defaults.alternates.size(), 16u);

  const auto entry = [&](const std::string& key) { return defaults.languages.at(key); };
  // The entry beneath all the others. It gives Latin names only, so an East Asian or complex font
  // has to come from a language or a template.
  const Language fallback = entry("default");
  EXPECT_EQ(fallback.fonts.body, (Fonts{"Calibri", {}, {}}));
  EXPECT_EQ(fallback.fonts.code, (Fonts{"Consolas", {}, {}}));
  // Without a tag here, a language that has no entry gets no proofing language at all, as it-IT
  // shows in the look tests.
  EXPECT_FALSE(fallback.tag || fallback.script || fallback.size || fallback.rtl);

  // Tag-only entries.
  for (const auto& [key, tag] : std::vector<std::pair<std::string, std::string>>{{"en", "en-US"},
                                                                                 {"de", "de-DE"},
                                                                                 {"fr", "fr-FR"},
                                                                                 {"es", "es-ES"},
                                                                                 {"pt", "pt-BR"},
                                                                                 {"ru", "ru-RU"},
                                                                                 {"tr", "tr-TR"},
                                                                                 {"vi", "vi-VN"},
                                                                                 {"id", "id-ID"},
                                                                                 {"ms", "ms-MY"}}) {
    // Compares the whole entry, so a script, size or font added to one of these languages fails
    // too. The fields are tag, script, right-to-left, size and fonts.
    EXPECT_EQ(entry(key), (Language{tag, {}, false, {}, {}})) << key;
  }
  // In the nested braces the outer level is the role, body first and then heading, and the inner
  // level is the class: Latin, East Asian, complex. "ja" is the entry with a separate heading
  // font.
  const struct {
    const char* key;
    Language language;
  } entries[] = {
      {"zh-Hant", {"zh-TW", "eastAsia", false, {}, {{{}, "Microsoft JhengHei", {}}, {}, {}, {}}}},
      {"zh-Hans", {"zh-CN", "eastAsia", false, {}, {{{}, "Microsoft YaHei", {}}, {}, {}, {}}}},
      {"ja",
       {"ja-JP", "eastAsia", false, {}, {{{}, "Yu Mincho", {}}, {{}, "Yu Gothic", {}}, {}, {}}}},
      {"ko", {"ko-KR", "eastAsia", false, {}, {{"Pretendard", "Pretendard", {}}, {}, {}, {}}}},
      {"th",
       {"th-TH", "complex", false, 16, {{"TH Sarabun New", {}, "TH Sarabun New"}, {}, {}, {}}}},
      {"ar", {"ar-SA", "complex", true, 14, {{{}, {}, "Sakkal Majalla"}, {}, {}, {}}}},
      {"fa", {"fa-IR", "complex", true, {}, {}}},
      {"ur", {"ur-PK", "complex", true, {}, {}}},
      {"he", {"he-IL", "complex", true, {}, {}}},
  };
  for (const auto& [key, language] : entries) EXPECT_EQ(entry(key), language) << key;

  // An alternate may itself be a key: Pretendard leads to Malgun Gothic, which leads to Apple SD
  // Gothic Neo. Look takes one step only and lists Pretendard with Malgun Gothic.
  const std::map<std::string, std::string> alternates = {{"Calibri", "Arial"},
                                                         {"Consolas", "Menlo"},
                                                         {"Microsoft JhengHei", "PingFang TC"},
                                                         {"Microsoft YaHei", "PingFang SC"},
                                                         {"Yu Mincho", "Hiragino Mincho ProN"},
                                                         {"Yu Gothic", "Hiragino Sans"},
                                                         {"Malgun Gothic", "Apple SD Gothic Neo"},
                                                         {"Pretendard", "Malgun Gothic"},
                                                         {"Batang", "AppleMyungjo"},
                                                         {"TH Sarabun New", "Sarabun"},
                                                         {"Sakkal Majalla", "Geeza Pro"},
                                                         {"仿宋", "STFangsong"},
                                                         {"黑体", "STHeiti"},
                                                         {"楷体", "STKaiti"},
                                                         {"宋体", "STSong"},
                                                         {"標楷體", "BiauKai"}};
  EXPECT_EQ(defaults.alternates, alternates);
  // Names match by exact case, so a template that asks for "calibri" gets no alternate.
  EXPECT_FALSE(defaults.alternates.contains("calibri"));
  // The look tests use Italian as a language without an entry; adding one would change what they
  // expect.
  EXPECT_FALSE(defaults.languages.contains("it"));
}

// The least that parses: all five keys are required, and the lists and alternates may be empty,
// but languages needs a "default", which may itself be an empty object.
constexpr std::string_view kMinimal =
    R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {}}, "alternates": {}})";

TEST(Defaults, KeepTheLastOfARepeatedLanguageOrAlternate) {
  // Both tables hold a repeated key with different values, so keeping the first would show: "en"
  // would be en-GB and "A" would lead to "B".
  const auto parsed = Defaults::parse(
      R"({"id": "d", "notes": [], "letter": ["US"],
          "languages": {"default": {}, "en": {"tag": "en-GB"}, "en": {"tag": "en-US", "size": null}},
          "alternates": {"A": "B", "A": "C"}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(parsed.value().languages.at("en").tag, "en-US");
  // A null size is accepted and means none, whereas a null tag is refused in the next test.
  EXPECT_FALSE(parsed.value().languages.at("en").size);
  EXPECT_EQ(parsed.value().alternates.at("A"), "C");
  // Shows that the minimal text is good by itself, so its refusal with " x" appended below can
  // only come from the addition.
  EXPECT_TRUE(Defaults::parse(kMinimal).ok());
}

TEST(Defaults, RefuseWhatTheirFormatDoesNotAdmit) {
  const struct {
    // A std::string and not a pointer, because the first case is built at run time and the table
    // has to own it. The braces in kMinimal are left alone by fmt::format, since it is an argument
    // and not the format.
    std::string text;
    const char* error;
  } cases[] = {
      {fmt::format("{} x", kMinimal), "trailing characters"},
      {"[]", "invalid type: sequence, expected struct Defaults"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {}}})",
       "missing field `alternates`"},
      {R"({"notes": [], "letter": [], "languages": {"default": {}}, "alternates": {}})",
       "missing field `id`"},
      {R"({"id": "d", "id": "d", "notes": [], "letter": [], "languages": {}, "alternates": {}})",
       "duplicate field `id`"},
      {R"({"id": "d", "note": [], "letter": [], "languages": {}, "alternates": {}})",
       "unknown field `note`, expected one of `id`, `notes`, `letter`, `languages`, `alternates`"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"en": {}}, "alternates": {}})",
       "missing language `default`"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {"sizes": 12}},
           "alternates": {}})",
       "unknown field `sizes`, expected one of `tag`, `script`, `rtl`, `size`, `fonts`"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {"rtl": 1}},
           "alternates": {}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {"tag": null}},
           "alternates": {}})",
       "invalid type: unit value, expected a string"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {"tag": "a", "tag": "b"}},
           "alternates": {}})",
       "duplicate field `tag`"},
      {R"({"id": "d", "notes": [], "letter": [],
           "languages": {"default": {"fonts": {"body": {"Latin": "A"}}}}, "alternates": {}})",
       "unknown field `Latin`"},
      {R"({"id": "d", "notes": [], "letter": [1], "languages": {"default": {}}, "alternates": {}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"id": "d", "notes": null, "letter": [], "languages": {"default": {}}, "alternates": {}})",
       "invalid type: unit value, expected a sequence"},
      {R"({"id": "d", "notes": [], "letter": [], "languages": {"default": {}}, "alternates": {"A": 1}})",
       "invalid type: integer `1`, expected a string"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = Defaults::parse(text);
    ASSERT_FALSE(parsed.ok());
    // Some texts hold more than one problem. The one with "id" twice also lacks the default
    // language, and the repeated field is what must be reported.
    EXPECT_THAT(parsed.error().text(), HasSubstr(error));
    // Checked for all cases, including missing fields and the missing default language, which have
    // no offending token of their own to point at.
    EXPECT_THAT(parsed.error().text(), HasSubstr(" at line "));
  }
}

}  // namespace
}  // namespace kimbet::conversion::templates
