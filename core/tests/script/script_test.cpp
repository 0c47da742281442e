/*
 * Pins the public results of script detection, going from raw counts to a language tag. One pass
 * counts letters and listed stop words into a Letters value, and that value together with a word
 * count yields the inferred language. Separately, a front matter reader extracts a raw field, and
 * a declared language is checked as a normalised tag. The tests follow that order, so a fault in
 * counting tends to show up again in the inference cases.
 */
#include "script/script.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/tables.h"
#include "support/rope.h"
#include "support/utf8.h"
#include "words/words.h"

namespace kimbet::script {
namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Letters alone are not enough: the word count from the same text is passed in too, since running
// text in CJK is measured in characters and Latin text in words.
std::optional<std::string> language_of(const std::string& text) {
  return count_slice(text).language(words::count_slice(text).other);
}

TEST(Script, CountsLettersByScript) {
  // The counters overlap. The cjk total of 6 is three Han, two kana and one hangul, and the three
  // Arabic letters are also counted once each as urdu, persian and jawi. 中 belongs to neither Han
  // variant, so it adds to cjk alone.
  const Letters letters = count_slice("Añ 中們们 かな 한 Жж ש ก İ ơ ڈ پ ڠ Ω");
  EXPECT_EQ(letters.latin, 4u);  // A, ñ, İ, ơ
  EXPECT_EQ(letters.turkish, 1u);
  EXPECT_EQ(letters.vietnamese, 1u);
  EXPECT_EQ(letters.cjk, 6u);
  EXPECT_EQ(letters.kana, 2u);
  EXPECT_EQ(letters.hangul, 1u);
  EXPECT_EQ(letters.traditional, 1u);
  EXPECT_EQ(letters.simplified, 1u);
  EXPECT_EQ(letters.cyrillic, 2u);
  EXPECT_EQ(letters.hebrew, 1u);
  EXPECT_EQ(letters.thai, 1u);
  EXPECT_EQ(letters.arabic, 3u);
  EXPECT_EQ(letters.urdu, 1u);
  EXPECT_EQ(letters.persian, 1u);
  EXPECT_EQ(letters.jawi, 1u);
  EXPECT_EQ(letters.other, 1u);  // Ω
}

TEST(Script, CountsStopWords) {
  // Case is ignored, and punctuation or a hyphen ends a word, which is why x-the still adds one to
  // en.
  const Letters letters = count_slice("The cat and THE dog, über alles; und nggak kerana x-the");
  EXPECT_EQ(letters.en, 4u);  // The, and, THE, the
  EXPECT_EQ(letters.de, 2u);  // über, und
  EXPECT_EQ(letters.id, 1u);
  EXPECT_EQ(letters.ms, 1u);
  // Words longer than nine letters are never looked up, even if they start like one.
  EXPECT_EQ(count_slice("theandofto").en, 0u);
}

TEST(Script, StopWordTable) {
  const StopWords& table = stop_words();
  ASSERT_EQ(table.find("und").size(), 1u);
  EXPECT_EQ(table.find("und")[0].list, 1);
  ASSERT_EQ(table.find("nggak").size(), 1u);
  EXPECT_EQ(table.find("nggak")[0].list, 6);
  EXPECT_TRUE(table.find("zebra").empty());
  std::set<std::string> words;
  for (const StopWords::Entry& entry : table.entries()) {
    EXPECT_TRUE(words.insert(entry.word).second) << entry.word << " is in two lists";
    std::u32string letters;
    // The loop has no step because next moves `at` past the character it decodes. The length is
    // therefore in letters, not bytes: über is 4 letters but 5 bytes.
    for (std::size_t at = 0; at < entry.word.size();)
      letters += support::utf8::next(entry.word, at);
    EXPECT_TRUE(table.may_hold(letters.front(), letters.back(), letters.size())) << entry.word;
  }
  EXPECT_EQ(han_tables().traditional_size(), 246u);
  EXPECT_EQ(han_tables().simplified_size(), 246u);
}

TEST(Script, LettersArithmetic) {
  Letters a;
  a.latin = 3;
  a.en = 1;
  Letters b;
  b.latin = 5;
  b.cjk = 2;
  // Subtraction stops at zero: 3 - 5 gives 0, so adding b back gives 5 and not the original 3.
  a.sub_assign(b);
  EXPECT_EQ(a.latin, 0u);
  EXPECT_EQ(a.en, 1u);
  a.add_assign(b);
  EXPECT_EQ(a.latin, 5u);
  EXPECT_EQ(a.cjk, 2u);
}

TEST(Script, InfersTheLanguage) {
  struct Case {
    std::string text;
    std::optional<std::string> language;
  };
  // No letters at all gives nullopt, while letters without a decision give an "und" tag. Four
  // English words against two German ones meet the factor of two, but three against three do not.
  const Case cases[] = {
      {"", std::nullopt},
      {"- . --", std::nullopt},
      {"これは日本語の文です", "ja"},
      {"한국어 문장입니다", "ko"},
      {"這個國家們", "zh-Hant"},
      {"这个国家们", "zh-Hans"},
      {"中文", "und-Hani"},
      // 300 CJK characters lose against 400 Latin words.
      {repeat("中", 300) + repeat(" the and of lorem", 100), "en"},
      {"the cat and the dog of the house and of the town", "en"},
      {"lorem ipsum dolor sit amet", "und-Latn"},
      // Short texts: three list words decide, two do not, and the best list needs at least
      // twice the next one's words. Case and apostrophes do not hide a list word.
      {"The cat and the dog", "en"},
      {"The cat sat on the mat", "und-Latn"},
      {"Some *emphasis*, some **strength**, `code` and ==a highlight==. A quote.", "und-Latn"},
      {"It\u2019s the cat's and it's the dog's", "en"},
      {"the and of to der die", "en"},
      {"the and of der die das", "und-Latn"},
      {"Le chat et le chien", "fr"},
      {"El perro y el gato", "es"},
      {"Os gatos e os cães", "pt-BR"},
      {"Die Katze und der Hund", "de"},
      {"der Hund und die Katze sind nicht da", "de"},
      {"yang dan di bisa karena tapi", "id"},
      {"yang dan di boleh kerana sahaja", "ms"},
      {"yang dan di ini", "id|ms"},
      {"Tiếng Việt rất đẹp", "vi"},
      {"Привет мир", "ru"},
      {"שלום עולם", "he"},
      {"مرحبا بالعالم", "ar"},
      {"پاکستان ٹھیک ہے", "ur"},
      {"ภาษาไทย", "th"},
      {"Ωμέγα άλφα", "und"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(language_of(c.text), c.language);
  }
}

TEST(Script, ReadsFrontMatterFields) {
  EXPECT_EQ(field("---\ntitle: Hi\nlang: 'zh_tw' # Taiwan\n---\n", "lang"), "zh_tw");
  EXPECT_EQ(field("+++\nlang = \"pt-br\"\n+++\n", "lang"), "pt-br");
  EXPECT_EQ(field("  ---  \nlang  :  en\n", "lang"), "en");
  // The key must match whole, so "language" is passed over.
  EXPECT_EQ(field("---\nlanguage: en\nlang: fr\n", "lang"), "fr");
  EXPECT_EQ(field("---\ntitle: x\n---\nlang: en\n", "lang"), std::nullopt);
  EXPECT_EQ(field("---\ntitle: x\n...\nlang: en\n", "lang"), std::nullopt);
  EXPECT_EQ(field("+++\nlang: en\n", "lang"), std::nullopt);  // TOML takes "="
  EXPECT_EQ(field("# Title\nlang: en\n", "lang"), std::nullopt);

  // Line 64 of the text is the last one read.
  const std::string filler = repeat("x: y\n", 62);
  EXPECT_EQ(field("---\n" + filler + "lang: en\n", "lang"), "en");
  EXPECT_EQ(field("---\n" + filler + "x: y\nlang: en\n", "lang"), std::nullopt);

  const support::Rope rope(repeat("---\n", 1) + "lang: de\n---\n" + repeat("text ", 5000));
  EXPECT_EQ(field(rope, "lang"), "de");
}

TEST(Script, DeclaresANormalisedTag) {
  struct Case {
    std::string lang;
    std::optional<std::string> tag;
  };
  // Chinese needs a script: it is taken from the tag or derived from the region, which is then
  // dropped, and otherwise there is no tag. Subtags after x stay lower case, so "ab" is not
  // treated as a region.
  const Case cases[] = {
      {"'zh_tw' # Taiwan", "zh-Hant"},
      {"zh", std::nullopt},
      {"zh-CN", "zh-Hans"},
      {"zh-sg", "zh-Hans"},
      {"zh-hk", "zh-Hant"},
      {"zh-FR", std::nullopt},
      {"zh-hant-tw", "zh-Hant"},
      {"zh-Hans", "zh-Hans"},
      {"zh-yue", std::nullopt},
      {"\"pt-br\"", "pt-BR"},
      {"en_us", "en-US"},
      {"sr-latn-rs", "sr-Latn-RS"},
      {"EN", "en"},
      {"de-x-PRIVATE-ab", "de-x-private-ab"},
      {"en-", std::nullopt},
      {"e", std::nullopt},
      {"english", std::nullopt},
      {"en-toolongsubtag", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // The value is spliced in raw, so quotes and a trailing comment are handled on the way to the
    // tag.
    EXPECT_EQ(declared("---\nlang: " + c.lang + "\n---\n"), c.tag);
  }
  EXPECT_EQ(declared(support::Rope("+++\nlang = \"pt-br\"\n+++\n")), "pt-BR");
}

}  // namespace
}  // namespace kimbet::script
