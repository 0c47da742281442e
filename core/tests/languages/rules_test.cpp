/*
 * Checks the table of language rules and the way a tag is resolved against it. rules() looks a tag
 * up in the built-in table, while load() and resolve() do the same for a table given as text,
 * which lets the later tests use small or broken ones. A result is built in layers: the defaults,
 * then the language, its script and its region, each overriding the one before. A tag without a
 * known language gives no value, but a table that does not read ends the process, hence the death
 * tests.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/languages/languages.h"

namespace kimbet::conversion::languages {
namespace {

// Gives the expected pair its type, since a bare brace list cannot be passed to EXPECT_EQ.
std::pair<std::string, std::string> marks(const char* open, const char* close) {
  return {open, close};
}

// Uses EXPECT and not ASSERT, which works only in functions returning void. An unknown tag is
// recorded as a failure and the caller goes on with an empty record.
Language must(std::string_view tag) {
  auto found = rules(tag);
  EXPECT_TRUE(found.has_value()) << tag;
  return found ? *found : Language{};
}

TEST(LanguageTable, LoadsTheDefaultsTheFourMarkListsAndEighteenLanguagesInKeyOrder) {
  const auto& table = TABLE();
  EXPECT_EQ(table.defaults.size(), 14u);
  std::vector<std::string> marks;
  for (const auto& [name, declarations] : table.emphasisMarks) marks.push_back(name);
  EXPECT_EQ(marks, (std::vector<std::string>{"dot", "dotAbove", "every", "sesame"}));
  EXPECT_EQ(table.emphasisMarks.at("every").size(), 9u);
  std::vector<std::string> keys;
  for (const auto& [key, entry] : table.languages) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ar", "de", "en", "es", "fa", "fr", "he", "id", "ja",
                                            "ko", "ms", "pt", "ru", "th", "tr", "ur", "vi", "zh"}));
}

// Regions such as de-CH resolve but are not listed; ms-Arab appears because it is a script.
TEST(LanguageTable, TagsListEveryLanguageWithItsScriptsAndNoRegions) {
  EXPECT_EQ(TAGS(),
            (std::vector<std::string>{"ar", "de", "en", "es", "fa", "fr", "he", "id", "ja", "ko",
                                      "ms", "ms-Arab", "pt", "ru", "th", "tr", "ur", "vi", "zh"}));
}

TEST(LanguageTable, EveryLanguageScriptAndRegionResolves) {
  for (const auto& [key, entry] : TABLE().languages) {
    EXPECT_TRUE(rules(key).has_value()) << key;
    if (!entry.contains("regions")) continue;
    for (const auto& [region, value] : entry["regions"].items()) {
      EXPECT_TRUE(rules(key + "-" + region).has_value()) << key << "-" << region;
    }
  }
  EXPECT_TRUE(rules("ms-Arab").has_value());
  // A region given as a string is an alias for another region of the same language, so these two
  // lines make sure the table still has such entries.
  EXPECT_TRUE(TABLE().languages.at("en")["regions"]["AU"].is_string());
  EXPECT_TRUE(TABLE().languages.at("ar")["regions"]["KW"].is_string());
}

// An underscore does not separate subtags, so en_GB names no language. The message cuts the tag to
// 16 characters because one of them is 65536 long.
TEST(LanguageRules, TagsThatNameNoLanguageYieldNothing) {
  for (const std::string& tag :
       std::vector<std::string>{"en_GB", "", "xx", "-", "e", std::string(65536, 'a')}) {
    EXPECT_FALSE(rules(tag).has_value()) << tag.substr(0, 16);
  }
}

TEST(LanguageRules, RegionsScriptsAndFiguresLayerOverTheLanguage) {
  const auto de = must("de");
  const auto de_ch = must("de-CH");
  EXPECT_EQ(de_ch.quotes->double_, marks("«", "»"));
  EXPECT_EQ(de_ch.quotes->single, marks("‹", "›"));
  // With the quotes of de put in, the whole record must equal de, which shows that the Swiss
  // region changes nothing else.
  auto de_ch_as_de = de_ch;
  de_ch_as_de.quotes = de.quotes;
  EXPECT_EQ(de_ch_as_de, de);

  // A region's punctuation replaces the language's whole map instead of being merged into it: fr
  // has four entries, fr-CA is left with one.
  EXPECT_EQ(must("fr-CA").punctuation, (std::map<std::string, std::string>{{":", "\u00a0"}}));
  EXPECT_EQ(must("fr-CH").punctuation,
            (std::map<std::string, std::string>{
                {"!", "\u202f"}, {":", "\u202f"}, {";", "\u202f"}, {"?", "\u202f"}}));
  EXPECT_EQ(must("fr").punctuation,
            (std::map<std::string, std::string>{
                {"!", "\u202f"}, {":", "\u00a0"}, {";", "\u202f"}, {"?", "\u202f"}}));

  const auto en_gb = must("en-GB");
  EXPECT_TRUE(en_gb.dayFirst);
  EXPECT_EQ(en_gb.hyphenation, "en-gb");
  EXPECT_EQ(en_gb.dashes.spacedRun, "–");
  // These reach the British rules by other ways: aliased regions, other letter case, a script in
  // between, or a second region that is ignored.
  for (const char* tag : {"en-AU", "en-NZ", "en-IE", "EN-gb", "en-gb", "en-Latn-GB", "en-GB-US"}) {
    EXPECT_EQ(must(tag), en_gb) << tag;
  }
  const auto en = must("en");
  EXPECT_EQ(en.hyphenation, "en-us");
  EXPECT_FALSE(en.dayFirst);
  // Here nothing overrides English: regions without rules of their own, a numbering system that is
  // not taken up, a missing one, and one after the private-use x.
  for (const char* tag : {"en-US", "en-CA", "en-u-nu-hanidec", "en-u-nu", "en-x-nu-thai"}) {
    EXPECT_EQ(must(tag), en) << tag;
  }

  struct Figures {
    const char* tag;
    const char* digits;
    const char* calendar;
  };
  // Digits and calendar come from the region, and a -u-nu- extension then overrides the digits
  // alone: ar-SA-u-nu-latn has latn digits but keeps the islamic-umalqura calendar.
  for (const auto& c :
       {Figures{"ar-SA", "arab", "islamic-umalqura"}, Figures{"ar-KW", "arab", "gregory"},
        Figures{"ar-MA", "latn", "gregory"}, Figures{"ar-SA-u-nu-latn", "latn", "islamic-umalqura"},
        Figures{"th-u-nu-thai", "thai", "buddhist"}, Figures{"th-U-NU-THAI", "thai", "buddhist"},
        Figures{"ur-IN", "arabext", "gregory"}, Figures{"fa", "arabext", "gregory"}}) {
    const auto language = must(c.tag);
    EXPECT_EQ(language.digits, c.digits) << c.tag;
    EXPECT_EQ(language.calendar, c.calendar) << c.tag;
  }
  EXPECT_EQ(must("ar-MA"), must("ar"));

  for (const char* tag : {"ms-Arab", "ms-arab", "ms-ARAB-MY"}) {
    const auto ms = must(tag);
    EXPECT_EQ(ms.lineBreak, "normal") << tag;
    EXPECT_FALSE(ms.hyphens) << tag;
    EXPECT_TRUE(ms.justify) << tag;
    EXPECT_EQ(ms.leading, 1.15) << tag;
    EXPECT_EQ(ms.quotes->double_, marks("“", "”")) << tag;
  }
  const auto ms = must("ms");
  EXPECT_TRUE(ms.hyphens);
  EXPECT_FALSE(ms.justify);
  EXPECT_EQ(ms.leading, 1);

  EXPECT_EQ(must("pt-BR"), must("pt"));
  EXPECT_EQ(must("es-419"), must("es"));
  for (const char* tag : {"zh-Hant-TW", "zh-Hans"}) {
    EXPECT_EQ(must(tag).emphasis, "dot") << tag;
    EXPECT_TRUE(must(tag).vertical) << tag;
  }
}

TEST(LanguageRules, QuotationMarksFollowTheTable) {
  EXPECT_FALSE(must("th").quotes.has_value());
  EXPECT_FALSE(must("zh").quotes.has_value());
  EXPECT_FALSE(must("ja").quotes.has_value());
  const auto he = must("he");
  EXPECT_EQ(he.quotes->double_, marks("”", "“"));
  EXPECT_EQ(he.apostrophe, "׳");
  EXPECT_EQ(he.gershayim, "״");
  EXPECT_EQ(must("fr").quotes->inside, "\u202f");
  EXPECT_EQ(must("pt").dashes.dialogue, "— ");
  EXPECT_EQ(must("ru").dashes.beforeEm, "\u00a0");
  EXPECT_EQ(must("ru").binding->after.size(), 28u);
  EXPECT_EQ(must("ru").binding->before.size(), 3u);
  EXPECT_EQ(must("ru").binding->units.size(), 29u);
  // Both languages have an autospace entry, but only ja names the space to use; the one of zh
  // stays without a value.
  EXPECT_EQ(must("ja").autospace->space, "\u2005");
  EXPECT_FALSE(must("zh").autospace->space.has_value());
}

// Clearing the first record must not reach the table, so a third lookup still has the punctuation
// and differs from it.
TEST(LanguageRules, TwoCallsGiveEqualIndependentRecords) {
  auto first = must("fr");
  const auto second = must("fr");
  EXPECT_EQ(first, second);
  first.punctuation.clear();
  EXPECT_NE(first, must("fr"));
}

// A table of its own: the layers, aliases and defaults on a small entry.
constexpr std::string_view kSmallTable = R"({
  "default": {"apostrophe": "'", "dashes": {"double": "-", "triple": "-"}, "ellipsis": "...",
              "emphasis": "italic", "lineBreak": "strict", "wordBreak": "normal",
              "ligatures": "normal", "breakAnywhere": true, "hyphens": false,
              "prettyWrap": false, "leading": 1, "justify": false, "digits": "latn",
              "calendar": "gregory"},
  "emphasisMarks": {},
  "languages": {
    "xx": {"leading": 2,
           "scripts": {"Latn": {"leading": 3}, "Cyrl": "not an object"},
           "regions": {"AA": {"leading": 4}, "BB": "CC", "CC": "AA", "DD": "ZZ",
                       "EE": 5}},
    "yy": {"regions": "not an object", "scripts": []}
  },
  "unknown member": true
})";

TEST(LanguageRules, LayersAliasesAndDefaultsOfAnyTable) {
  const auto table = load(kSmallTable);
  struct Case {
    const char* tag;
    double leading;
  };
  // An alias is followed for one step: CC points to AA and gives 4, but BB points to CC, itself an
  // alias, and stays at the language's 2. A missing target (DD) or a value of the wrong type (EE,
  // Cyrl) is ignored as well. In yy neither regions nor scripts is an object, so the default 1
  // remains.
  for (const auto& c : {Case{"xx", 2}, Case{"xx-Latn", 3}, Case{"xx-AA", 4}, Case{"xx-Latn-AA", 4},
                        Case{"xx-CC", 4}, Case{"xx-BB", 2}, Case{"xx-DD", 2}, Case{"xx-EE", 2},
                        Case{"xx-Cyrl", 2}, Case{"yy-AA", 1}, Case{"yy-Latn", 1}}) {
    const auto language = resolve(table, c.tag);
    ASSERT_TRUE(language.has_value()) << c.tag;
    EXPECT_EQ(language->leading, c.leading) << c.tag;
  }
  const auto xx = *resolve(table, "xx");
  // Members that neither the defaults nor the language name come out as false, empty or without a
  // value.
  EXPECT_FALSE(xx.invertedMarks);
  EXPECT_FALSE(xx.ruby);
  EXPECT_FALSE(xx.vertical);
  EXPECT_FALSE(xx.dayFirst);
  EXPECT_TRUE(xx.punctuation.empty());
  EXPECT_FALSE(xx.quotes.has_value());
}

std::string with_default_field(std::string_view field_json) {
  std::string text(kSmallTable);
  // The 13 characters replaced are the leading of the defaults, found by its value 1, and they are
  // put back after the new field. For "digits": 5 the text then reads "digits": 5, "leading": 1,
  // at that place.
  text.replace(text.find("\"leading\": 1,"), 13, std::string(field_json) + ", \"leading\": 1,");
  return text;
}

using LanguageTableDeath = testing::Test;

// These end the process in load() itself, before a tag is looked up: text that is cut off or runs
// on, a missing or repeated member, and members of the wrong type.
TEST(LanguageTableDeath, TablesThatDoNotReadStopTheProgram) {
  const std::string broken[] = {
      "{",
      R"({"default": {}, "emphasisMarks": {}})",
      R"({"default": {}, "default": {}, "emphasisMarks": {}, "languages": {}})",
      R"({"default": [], "emphasisMarks": {}, "languages": {}})",
      R"({"default": {}, "emphasisMarks": {"every": [1]}, "languages": {}})",
      R"({"default": {}, "emphasisMarks": {}, "languages": {"xx": 1}})",
      R"({"default": {}, "emphasisMarks": {}, "languages": {}} x)",
  };
  for (const auto& text : broken) {
    EXPECT_DEATH(load(text), "the language table is ours") << text;
  }
}

TEST(LanguageTableDeath, MergedObjectsThatDoNotDecodeStopTheProgram) {
  const std::string fields[] = {
      R"("digits": 5)",     R"("punctuation": [])",
      R"("ruby": "yes")",   R"("quotes": {"double": ["a"], "single": ["a", "b"], "inside": ""})",
      R"("autospace": {})", R"("binding": {"space": " "})",
  };
  for (const auto& field : fields) {
    auto text = with_default_field(field);
    // The field wins over a later default only when it is not repeated; "digits" is.
    if (field.starts_with("\"digits\""))
      text.replace(text.find("\"digits\": \"latn\""), 16, "\"x\": 0");
    // load() runs outside the death check and must succeed: a field of the wrong type is noticed
    // only when resolve() has merged the layers and decodes the result.
    const auto table = load(text);
    EXPECT_DEATH(resolve(table, "xx"), "the language table is ours") << field;
  }
  EXPECT_DEATH(
      resolve(load(R"({"default": {}, "emphasisMarks": {}, "languages": {"xx": {}}})"), "xx"),
      "the language table is ours: xx: missing field `apostrophe`");
}

}  // namespace
}  // namespace kimbet::conversion::languages
