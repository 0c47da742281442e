/*
 * Checks how a query turns into a regular expression, which matches stand alone as words, how an
 * expression may be read in windows, how matches are stepped through and how replacement text is
 * filled in. Query cases mostly go through compiled() and finds(), so they test what matches
 * rather than how the pattern is spelled. Iteration and replacement cases compile expressions
 * directly and declare the Regex before the Matcher built on it. That one matcher holds the
 * current match, which Matches moves forward and expand() reads.
 */
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "search/pattern.h"
#include "search/replacement.h"
#include "support/regex.h"

namespace kimbet::search {
namespace {

using support::regex::Found;
using support::regex::Matcher;
using support::regex::Regex;

// Letter case is left to the caseless option, while pattern() supplies the escaping and the
// Turkish letters, so both halves of the translation are tested together.
Regex compiled(const Query& query) {
  auto made = Regex::compile(pattern(query), {.caseless = !query.case_sensitive});
  EXPECT_TRUE(std::holds_alternative<Regex>(made)) << pattern(query);
  // EXPECT_TRUE does not end the test, so a failed compile still needs a Regex to return. "^$x"
  // asks for an x after the end of an empty subject and so matches nothing.
  return std::holds_alternative<Regex>(made) ? std::get<Regex>(std::move(made))
                                             : std::get<Regex>(Regex::compile("^$x", {}));
}

// Searches from the start of the text; an outcome other than Match reads as not found.
bool finds(const Query& query, std::string_view text) {
  const Regex regex = compiled(query);
  Matcher matcher(regex);
  return matcher.find(text, 0) == Found::Match;
}

// Leaves case_sensitive and regex at their defaults; the cases below need those to mean caseless
// and literal.
Query literal(std::string text, std::string lang = "") {
  return Query{.pattern = std::move(text), .lang = std::move(lang)};
}

TEST(Pattern, EveryMetacharacterOfALiteralMatchesOnlyItself) {
  const std::string metacharacters = "\\.+*?()|[]{}^$#&-~";
  for (char c : metacharacters) {
    const std::string alone(1, c);
    // The Turkish tag sends the character through the letter rewriting as well, so escaping has to
    // hold on that path too.
    const Query query = literal(alone, "tr");
    EXPECT_TRUE(finds(query, "x" + alone + "y")) << alone;
    // Unescaped, "." would match the a, and "|" or "^" would match the empty string, so this line
    // catches a missing escape that the line above lets through.
    EXPECT_FALSE(finds(query, "xay")) << alone;
  }
  EXPECT_TRUE(finds(literal("a.b"), "a.b"));
  EXPECT_FALSE(finds(literal("a.b"), "axb"));
  EXPECT_TRUE(finds(Query{.pattern = "a.b", .regex = true, .lang = {}}, "axb"));
  EXPECT_TRUE(finds(literal("[a-z]{2}(?:x)"), "1[a-z]{2}(?:x)2"));
}

TEST(Pattern, TurkishLettersByLanguageTag) {
  struct Case {
    std::string_view lang;
    bool turkic;
  };
  // Only the first subtag decides, in either letter case and ended by a hyphen or the end of the
  // tag. "tr_TR" has an underscore and "trk" merely begins with tr, so neither is Turkic.
  const Case tags[] = {{"tr", true},     {"tr-TR", true},   {"TR-tr", true},
                       {"az", true},     {"AZ-Latn", true}, {"tr_TR", false},
                       {"en-US", false}, {"", false},       {"trk", false}};
  for (const Case& tag : tags) {
    const std::string lang(tag.lang);
    EXPECT_EQ(finds(literal("i", lang), "I"), !tag.turkic) << lang;
    EXPECT_TRUE(finds(literal("i", lang), "İ") == tag.turkic) << lang;
    EXPECT_TRUE(finds(literal("i", lang), "i")) << lang;
    if (tag.turkic) {
      EXPECT_TRUE(finds(literal("ı", lang), "I")) << lang;
      EXPECT_FALSE(finds(literal("ı", lang), "i")) << lang;
      EXPECT_FALSE(finds(literal("I", lang), "İ")) << lang;
    }
    EXPECT_EQ(finds(literal("I", lang), "i"), !tag.turkic) << lang;
  }
  EXPECT_TRUE(finds(literal("ılık", "tr"), "ILIK"));
  EXPECT_FALSE(finds(literal("ılık", "tr"), "ilik"));
  EXPECT_EQ(pattern(literal("Ii.", "tr")), "(?-i:[Iı])(?-i:[iİ])\\.");
  // Neither case-sensitive nor regular-expression queries are rewritten.
  EXPECT_EQ(pattern(Query{.pattern = "Ii", .case_sensitive = true, .lang = "tr"}), "Ii");
  EXPECT_EQ(pattern(Query{.pattern = "i.", .regex = true, .lang = "tr"}), "i.");
  EXPECT_EQ(letter_pattern(U'ş'), "ş");
}

TEST(StandsAlone, WordEdges) {
  struct Case {
    std::string_view text, word;
    bool alone;
  };
  // Letters and digits of any script join a word, as in "écat" and "٣cat"; underscores, hyphens
  // and combining marks do not. Scripts written without spaces never join, so 中文 is found within a
  // sentence and abc between two Chinese characters.
  const Case cases[] = {
      {"the cat sat", "cat", true}, {"cat", "cat", true},         {"concatenate", "cat", false},
      {"cat5", "cat", false},       {"5cat", "cat", false},       {"cat_food", "cat", true},
      {"cat-food", "cat", true},    {"(cat)", "cat", true},       {"écat", "cat", false},
      {"٣cat", "cat", false},       {"我爱中文书", "中文", true}, {"中abc中", "abc", true},
      {"xabc", "abc", false},       {"abcは", "abc", true},       {"한국어", "국", true},
      {"ﾃｽﾄ", "ｽ", true},           {"𠀀x𠀀", "x", true},         {"a\u0301cat", "cat", true},
  };
  for (const Case& c : cases) {
    const std::size_t start = c.text.find(c.word);
    ASSERT_NE(start, std::string_view::npos) << c.text;
    EXPECT_EQ(stands_alone(c.text, start, start + c.word.size()), c.alone) << c.text;
  }
  // An empty match stands alone only with no joining neighbour.
  EXPECT_TRUE(stands_alone("a  b", 2, 2));
  // Offset 1 has the letter a on its left, and one joining neighbour is enough to refuse an empty
  // match, even with a space on the right.
  EXPECT_FALSE(stands_alone("a b", 1, 1));
  EXPECT_FALSE(stands_alone("ab", 1, 1));
  EXPECT_TRUE(stands_alone("", 0, 0));
  // Offsets count bytes: 中 takes three, so 3 is the border between the two characters.
  EXPECT_TRUE(stands_alone("中文", 3, 3));
}

TEST(StandsAlone, BoundaryFreeRangesAtTheirEdges) {
  // The first and last character of each range never join; the ones just outside do when
  // they are letters.
  const char32_t inside[] = {0x3040, 0x30FF, 0x31F0, 0x31FF, 0x3400, 0x4DBF, 0x4E00,  0x9FFF,
                             0xAC00, 0xD7A3, 0xF900, 0xFAFF, 0xFF66, 0xFF9F, 0x20000, 0x323AF};
  // The range character is tried once on the right and once on the left, because one boundary-free
  // side must be enough to prevent a join.
  for (char32_t c : inside) {
    EXPECT_FALSE(joins_word(std::nullopt, c)) << std::hex << static_cast<unsigned>(c);
    EXPECT_FALSE(joins_word(c, U'a')) << std::hex << static_cast<unsigned>(c);
  }
  // Hangul jamo, bopomofo and halfwidth Hangul letters lie outside every range.
  const char32_t outside_letters[] = {0x1100, 0xD7B0, 0x3105, 0xFFA1};
  for (char32_t c : outside_letters)
    EXPECT_TRUE(joins_word(U'a', c)) << std::hex << static_cast<unsigned>(c);
  EXPECT_FALSE(joins_word(U'a', U'_'));
  EXPECT_TRUE(joins_word(U'a', U'7'));
  // A superscript two is a number but not a decimal digit, and it still joins.
  EXPECT_TRUE(joins_word(U'a', U'²'));
  EXPECT_FALSE(joins_word(U'a', std::nullopt));
}

// An expression read in windows when its matches allow it: a window is trusted before the
// line feeds a match may take in, counted conservatively, and one more.
TEST(Windowing, LineFeedsAMatchMayTakeIn) {
  // An empty optional stands for no limit. It is also the default of Case::line_feeds, which goes
  // uncompared for expressions read whole.
  const std::optional<std::size_t> unbounded;
  struct Case {
    const char* source;
    bool whole;  // read whole, not in windows
    std::optional<std::size_t> line_feeds = std::nullopt;
  };
  // The limits add up over the expression: \s? gives 1, \n{2} gives 2 and \R{1,3} gives 3, hence
  // 6. In a{,2}\s{3} the first repetition belongs to the a, which is no line feed, so only 3
  // remain. A negated set such as [^x] counts because a line feed is not an x. Where the count
  // cannot be followed, as in groups, recursion or inline options, the answer is unbounded rather
  // than a guess.
  const Case cases[] = {
      {"ne+dle", false, 0},
      {R"(\d{4}-\w+\b\S\V\N\h.)", false, 0},
      {R"((a)\1)", false, 0},  // a back reference
      {R"([a\]b]+)", false, 0},
      {"[]a]", false, 0},
      {R"(\\G)", false, 0},  // an escaped backslash before a G
      {R"(\Q(*\E)", false, 0},
      {R"(a\sb)", false, 1},
      {R"(a\s?b\n{2}c\R{1,3})", false, 6},
      {R"(a{,2}\s{3})", false, 3},
      {"a[^x]b", false, 1},
      {"a\nb", false, 1},
      {R"([\t-\r])", false, 1},
      {"[[:space:]]", false, 1},
      {R"(a\s*b)", false, unbounded},
      {R"(a\s{2,}b)", false, unbounded},
      {"a[^x]+b", false, unbounded},
      {R"(a(\s)b)", false, unbounded},    // inside a group
      {R"(a\s(?R)?)", false, unbounded},  // a recursion
      {R"(a\s\Kb)", false, unbounded},    // a start reported past a line feed
      {R"(a\Kb)", false, 0},
      {R"((?R)?a)", false, 0},
      // Escapes with an argument, whose repetition comes after it
      {R"(a\x0a+)", false, unbounded},
      {R"(a\x{a}+)", false, unbounded},
      {R"(a\12)", false, unbounded},  // octal, or a back reference
      {R"(\p{Cc})", false, unbounded},
      {R"(\N{U+000A})", false, unbounded},
      {"\\Q\n\\E", false, unbounded},
      {"(?s)a.b", false, unbounded},
      {"(?-m)a$", false, unbounded},
      {R"(a\Z)", false, unbounded},
      {R"((?x)a \s)", false, unbounded},
      {"(?#[)(?s).]", false, unbounded},
      {R"(a\G)", true},
      {"a(*COMMIT)b", true},
      {"(*CR)a", true},
      {"(?<=x)(a(?1)?)", true},  // a call beside a look-behind
  };
  for (const Case& c : cases) {
    auto made = Regex::compile(c.source, {.multiline = true});
    ASSERT_TRUE(std::holds_alternative<Regex>(made)) << c.source;
    // windowing() gets both the source text and the compiled expression, and an empty result means
    // that the text has to be read whole.
    const std::optional<Windowing> windows = windowing(c.source, std::get<Regex>(made));
    EXPECT_EQ(!windows, c.whole) << c.source;
    if (windows) {
      EXPECT_EQ(windows->line_feeds, c.line_feeds) << c.source;
    }
  }
}

TEST(Windowing, MarginsHoldNestedLookBehindsAndTheCharacterBeforeAStart) {
  // Dereferences the result unchecked, so it takes only expressions that can be read in windows.
  const auto margin = [](const char* source) {
    auto made = Regex::compile(source, {.multiline = true});
    return windowing(source, std::get<Regex>(made))->margin;
  };
  EXPECT_EQ(margin("ab"), 8u);  // two characters of four bytes
  EXPECT_EQ(margin(R"(\bab)"), 8u);
  // Three characters of look-behind plus the two that "ab" already needs make five, at four bytes
  // each: 20. The next case has two look-behinds of at most two characters: 2 * 2 + 2 = 6
  // characters, or 24 bytes.
  EXPECT_EQ(margin("(?<=abc)d"), 20u);
  EXPECT_EQ(margin("(?<=(?<!b)ab)c"), 24u);  // two look-behinds, the longer of two
}

TEST(Matches, OrdinaryIterationTakesEmptyMatchesAndStepsOverCharacters) {
  const Regex regex = std::get<Regex>(Regex::compile("x*", {}));
  Matcher matcher(regex);
  const std::string text = "éxx中";
  auto matches = captures(matcher, text, false);
  ASSERT_TRUE(matches);
  std::vector<std::pair<std::size_t, std::size_t>> found;
  while (matches->next() == Matches::Next::Match)
    found.emplace_back(matches->matcher().span().start, matches->matcher().span().end);
  // In bytes, é is 0 to 2, xx is 2 to 4 and 中 is 4 to 7. After the empty match at 0 the search
  // goes on at 2, not inside é, and after the one at 4 it goes on at 7. The end of the text gets
  // its own empty match.
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {
      {0, 0}, {2, 4}, {4, 4}, {7, 7}};
  EXPECT_EQ(found, expected);
  EXPECT_FALSE(captures(matcher, text, true));
}

TEST(Matches, WholeWordsRetryOverlappingCandidates) {
  const Regex regex = std::get<Regex>(Regex::compile("cat|a cat", {}));
  Matcher matcher(regex);
  Matches matches = words(matcher, "concat a cat", nullptr);
  ASSERT_EQ(matches.next(), Matches::Next::Match);
  // The cat at 3 follows an n and is rejected, so the search resumes one character later rather
  // than after the candidate. "a cat" at 7 stands alone, and the cat inside it is not reported a
  // second time.
  EXPECT_EQ(matches.matcher().span().start, 7u);
  EXPECT_EQ(matches.next(), Matches::Next::End);
}

TEST(Matches, QuadraticRetriesRunOutOfTheirBudget) {
  // Every candidate of a+ after the x joins it, and each reaches the end of the line.
  const Regex regex = std::get<Regex>(Regex::compile("a+", {}));
  Matcher matcher(regex);
  const std::string line = "x" + std::string(200'000, 'a');
  // With 200,000 letters, each start rescans what is left of the line, some 20 billion characters
  // in total. The budget has to stop that with Failed, not with End, which would pass for a text
  // without matches.
  Matches matches = words(matcher, line, nullptr);
  EXPECT_EQ(matches.next(), Matches::Next::Failed);
  EXPECT_FALSE(matches.error_text().empty());
  // The same count of plain retries over short candidates stays within it.
  std::string many;
  // Each round adds one a rejected for the x before it and one that stands alone, so 20,000
  // retries are made but each reads a single character.
  for (int i = 0; i < 20'000; ++i) many += "xa a ";
  Matches fine = words(matcher, many, nullptr);
  int taken = 0;
  while (fine.next() == Matches::Next::Match) ++taken;
  EXPECT_EQ(taken, 20'000);
}

TEST(Matches, WholeWordsReadTheCancelFlag) {
  const Regex regex = std::get<Regex>(Regex::compile("a", {}));
  Matcher matcher(regex);
  std::atomic<bool> cancel = true;
  // The flag is set before the first step, so Cancelled must come back although a match waits at
  // offset 0.
  Matches matches = words(matcher, "a", &cancel);
  EXPECT_EQ(matches.next(), Matches::Next::Cancelled);
}

TEST(Replacement, Expansion) {
  const Regex regex = std::get<Regex>(Regex::compile("(a)(?<second>b)(x)?", {}));
  Matcher matcher(regex);
  const std::string subject = "-ab-";
  // expand() takes its groups from the matcher's current match, so a successful find on the same
  // subject has to come first.
  ASSERT_EQ(matcher.find(subject, 0), Found::Match);
  struct Case {
    std::string_view replacement, expected;
  };
  // A name without braces runs as far as letters and digits go, so "$1x" asks for a group called
  // 1x and "$second!" stops at the mark. A dollar sign that starts no complete reference stays as
  // text. A group that is absent or took no part gives nothing, and a number too large for an
  // integer type must do the same instead of wrapping round to a real group.
  const Case cases[] = {
      {"$2$1", "ba"},
      {"${1}x", "ax"},
      {"$1x", ""},  // the name is "1x", no group
      {"$second!", "b!"},
      {"${second}", "b"},
      {"$$1", "$1"},
      {"$", "$"},
      {"a$", "a$"},
      {"${1", "${1"},
      {"${", "${"},
      {"$-", "$-"},
      {"$3", ""},  // took no part
      {"$4", ""},  // no such group
      {"$99999999999999999999999", ""},
      {"$0", "ab"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    std::string out;
    expand(regex, matcher, subject, c.replacement, out);
    EXPECT_EQ(out, c.expected) << c.replacement;
  }
}

}  // namespace
}  // namespace kimbet::search
