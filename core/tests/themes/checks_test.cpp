// The yes-or-no checks on theme values, and the folder names made from theme names.

#include "themes/checks.h"

#include <string>

#include <gtest/gtest.h>

#include "themes/duplicate.h"

namespace kimbet::themes {
namespace {

// A row of the plain yes-or-no tables: the text given to a check and the answer it must return.
struct CheckCase {
  std::string text;
  bool expected;
};

TEST(Colour, AcceptsHexFunctionsAndTheTwoKeywordsOnly) {
  // Hex colours pass with 3, 4, 6 or 8 digits in either case, while function names and keywords
  // must match in case. Inside the parentheses a minus sign, a unit such as deg or a nested
  // parenthesis is refused.
  const CheckCase cases[] = {
      {"#abc", true},
      {"#ABCD", true},
      {"#a1b2c3", true},
      {"#a1b2c3d4", true},
      {"  rgb(1, 2, 3)  ", true},
      {"rgba(10 20 30 / 50%)", true},
      {"hsl(120, 50%, 40%)", true},
      {"hsla(1,2%,3%,.5)", true},
      {"transparent", true},
      {"currentColor", true},
      {"\u00a0#fff\u2003", true},  // Unicode white space around it is trimmed
      {"#abcde", false},
      {"#12345", false},
      {"#12", false},
      {"#ggg", false},
      {"#ab", false},
      {"#", false},
      {"#abg", false},
      {"RGB(1,2,3)", false},
      {"Hsl(1,2%,3%)", false},
      {"hsl(120deg, 50%, 40%)", false},
      {"rgb(-1,2,3)", false},
      {"rgb(1,2,3", false},
      {"rgb((1),2,3)", false},
      {"rgb(1,2,3);", false},
      {"red", false},
      {"var(--x)", false},
      {"currentcolor", false},
      {"Transparent", false},
      {"", false},
      {"   ", false},
      // The rest after "rgb(" is at most 65 bytes with its ")".
      {"rgb(" + std::string(64, '1') + ")", true},
      {"rgb(" + std::string(65, '1') + ")", false},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(is_colour(c.text), c.expected) << c.text;
}

TEST(FamilyName, LettersOfAnyScriptAndTheQuotingMarks) {
  // The length limit lies at 200: that many letters pass and 201 do not. Quotes, commas, spaces,
  // dashes and underscores are allowed, while characters such as the semicolon, parenthesis and
  // backslash, which have a meaning of their own in CSS, are refused.
  const CheckCase cases[] = {
      {"Inter", true},
      {"\"Noto Serif\", serif", true},
      {"'Lora', Georgia, serif", true},
      {"Noto_Sans-JP", true},
      {"明朝", true},
      {"Ἀθήνα 2", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {std::string(100, 'a') + "明", true},  // 103 bytes
      {"", false},
      {"Inter;", false},
      {"a(b)", false},
      {"a/b", false},
      {"a.b", false},
      {"a\\62", false},
      {"\xFF", false},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(is_family_name(c.text), c.expected) << c.text;
}

TEST(Id, FolderNamesOfLettersDigitsDashesAndUnderscores) {
  // The Thai row contains a vowel sign that is a combining mark, so a check that took just the
  // letter and number categories would refuse it.
  const CheckCase cases[] = {
      {"paper", true},
      {"night-2", true},
      {"my_theme", true},
      {"Ночь", true},
      {"ธีม", true},
      {"theme😀", false},
      {"夜", true},
      {"٣", true},
      {"Ⅻ", true},  // a letter number
      {".hidden", false},
      {"with space", false},
      {"a.b", false},
      {"", false},
      {"a\xEF\xBF\xBD", false},  // U+FFFD stands for bytes that were not UTF-8
      {"a+b", false},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(is_id(c.text), c.expected) << c.text;
}

TEST(TokenName, LowerCaseLettersAndDashesAfterTheLeadingPairs) {
  struct TokenCase {
    std::string key;
    bool expected;
    std::string name;
  };
  // Dashes are removed two at a time from the front: "----ink-soft" loses two pairs, while
  // "---ink" loses one and keeps its third dash. The limit of 40 applies to what is left.
  const TokenCase cases[] = {
      {"paper", true, "paper"},
      {"--paper", true, "paper"},
      {"----ink-soft", true, "ink-soft"},
      {"-ink", true, "-ink"},
      {"---ink", true, "-ink"},
      {"Ink", false, "Ink"},
      {"line2", false, "line2"},
      {"--", false, ""},
      {"", false, ""},
      {std::string(40, 'a'), true, std::string(40, 'a')},
      {"--" + std::string(41, 'a'), false, std::string(41, 'a')},
  };
  for (const TokenCase& c : cases) {
    // Starts filled so that a leftover value would show: is_token_name() must overwrite the name
    // even when it refuses the key, as the row "Ink" expects.
    std::string name = "left over";
    EXPECT_EQ(is_token_name(c.key, name), c.expected) << c.key;
    EXPECT_EQ(name, c.name) << c.key;
  }
}

TEST(FolderName, LettersAndDigitsStayEverythingElseBecomesADash) {
  // Characters are replaced one for one, so the space, sign and space in the fifth row give three
  // dashes. Dashes at the ends are trimmed first and the cut to 40 follows: 39 x, a space and y
  // become 41 characters, and the cut leaves a dash at the end. The cut counts characters, not
  // bytes, so the last row keeps a whole é as its fortieth. When nothing is left the name is
  // "theme".
  const std::pair<std::string, std::string> cases[] = {
      {"Copy of Night", "Copy-of-Night"},
      {"  Copy of Night!  ", "Copy-of-Night"},
      {"?!./", "theme"},
      {"", "theme"},
      {"Ночь № 2", "Ночь---2"},
      {"a/../b", "a----b"},
      {std::string(45, 'x'), std::string(40, 'x')},
      {std::string(41, 'x') + "!", std::string(40, 'x')},
      {std::string(39, 'x') + " y", std::string(39, 'x') + "-"},
      {std::string(50, 'e') + "é", std::string(40, 'e')},
      {std::string(39, 'e') + "éé", std::string(39, 'e') + "é"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(folder_name(name), expected) << name;
}

}  // namespace
}  // namespace kimbet::themes
