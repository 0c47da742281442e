/*
 * Checks how search turns a text and a query into a plan: matches in UTF-16 offsets, the changes
 * that replace them, a revision and a truncation mark. One text in one piece, a range of a rope
 * and a list of separate segments are planned by three functions that should agree on matching and
 * limits. The plan of the single piece is first checked against offsets worked out by hand. It
 * then serves as the reference for the rope, which is searched in windows, over long and generated
 * texts. Refusals are compared as JSON text, so a wrong explanation fails a test just as a missing
 * refusal does.
 */
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "search/document/plan.h"

namespace kimbet::search::document {
namespace {

Query literal(std::string pattern) {
  return Query{.pattern = std::move(pattern), .case_sensitive = true, .lang = {}};
}

Query regex(std::string pattern) {
  return Query{.pattern = std::move(pattern), .regex = true, .case_sensitive = true, .lang = {}};
}

// Reduces a plan to pairs of offsets, so that expected matches can be written as plain numbers.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges(const Plan& plan) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (const Match& match : plan.matches) out.emplace_back(match.from, match.to);
  return out;
}

// Plans a text that is expected to succeed, with `first` added to its offsets. A refusal is
// recorded as a failure and an empty plan returned, because gtest's fatal assertions cannot be
// used in a function that returns a value.
Plan planned(std::string_view text, const Query& query,
             const std::optional<std::string>& replacement = std::nullopt,
             std::uint64_t first = 0) {
  auto made = plan_text(text, first, 7, query, replacement);
  if (!made.ok()) {
    ADD_FAILURE() << made.error().debug();
    return {};
  }
  return std::move(made).value();
}

// Gives "planned" for success and the error's JSON otherwise, so one string comparison covers both
// outcomes and shows the actual error when it fails.
std::string refusal(const Result<Plan>& made) {
  if (made.ok()) return "planned";
  return made.error().to_value().dump();
}

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(PlanText, OffsetsInUtf16AfterAstralAndCjkText) {
  // The emoji takes two UTF-16 units and the ideograph one, so the letters stand at 2 and 4. Byte
  // offsets would be 4 and 8.
  EXPECT_EQ(ranges(planned("😀a中a", literal("a"))), (Ranges{{2, 3}, {4, 5}}));
  EXPECT_EQ(ranges(planned("😀a中a", literal("a"), std::nullopt, 100)),
            (Ranges{{102, 103}, {104, 105}}));
  // The plus sign repeats the whole character, not its last unit or byte: x ends at 1 and two
  // emojis of two units each end at 5.
  EXPECT_EQ(ranges(planned("x😀😀y", regex("😀+"))), (Ranges{{1, 5}}));
  EXPECT_EQ(planned("a", literal("a")).revision, 7u);
}

TEST(PlanText, EmptyMatchesStepPastMultibyteCharacters) {
  // The characters are 1, 1 and 2 units wide, so empty matches fall at 0, 1, 2 and 4. Offset 3
  // would lie inside the emoji's pair.
  EXPECT_EQ(ranges(planned("é中😀", regex("x*"))), (Ranges{{0, 0}, {1, 1}, {2, 2}, {4, 4}}));
  // Whole words step one character, never into one.
  EXPECT_EQ(ranges(planned("中文 中文", Query{.pattern = "文", .whole_word = true, .lang = {}})),
            (Ranges{{1, 2}, {4, 5}}));
}

TEST(PlanText, AnchorsAreMultiLineAndSeeTheWholeText) {
  // A line starts after a line feed, also when a carriage return comes before it: the third line
  // begins at 5 + 2 = 7.
  EXPECT_EQ(ranges(planned("ab\nab\r\nab", regex("^ab"))), (Ranges{{0, 2}, {3, 5}, {7, 9}}));
  EXPECT_EQ(ranges(planned("ab\nab", regex("b$"))), (Ranges{{1, 2}, {4, 5}}));
  // A whole-word retry after "aa" still knows it is not at the start of the text.
  EXPECT_EQ(ranges(planned(
                "xaa a", Query{.pattern = "^a|a", .regex = true, .whole_word = true, .lang = {}})),
            (Ranges{{4, 5}}));
}

TEST(PlanText, WholeWordsAndCase) {
  // The "cat" inside "concatenate" has letters on both sides and is passed over. The separate word
  // starts after eleven letters and a space, at 12.
  EXPECT_EQ(
      ranges(planned("concatenate cat", Query{.pattern = "cat", .whole_word = true, .lang = {}})),
      (Ranges{{12, 15}}));
  EXPECT_EQ(ranges(planned("Cat cat", Query{.pattern = "cat", .lang = {}})),
            (Ranges{{0, 3}, {4, 7}}));
  EXPECT_EQ(ranges(planned("Cat cat", literal("cat"))), (Ranges{{4, 7}}));
}

TEST(PlanText, Replacements) {
  struct Case {
    Query query;
    std::string text, replacement;
    std::vector<std::string> inserts;
  };
  // Group references are expanded for regular expressions alone; a literal search inserts "$2$1"
  // as written. An empty replacement is still a replacement and gives one deletion for each match.
  const std::vector<Case> cases = {
      {regex("(a|b)(c)"), "ac bc", "$2$1", {"ca", "cb"}},
      {literal("(a|b)(c)"), "(a|b)(c)", "$2$1", {"$2$1"}},
      {regex("(?<n>\\d+)"), "7 42", "[${n}]", {"[7]", "[42]"}},
      {regex("x"), "x", "", {""}},
  };
  for (const Case& c : cases) {
    const Plan plan = planned(c.text, c.query, c.replacement);
    // Changes and matches correspond by index, so the loop below may use one index for both lists.
    ASSERT_EQ(plan.changes.size(), plan.matches.size()) << c.text;
    std::vector<std::string> inserts;
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
      EXPECT_EQ(plan.changes[i].from, plan.matches[i].from);
      EXPECT_EQ(plan.changes[i].to, plan.matches[i].to);
      inserts.push_back(plan.changes[i].insert);
    }
    EXPECT_EQ(inserts, c.inserts) << c.text;
  }
  // Without a replacement there are matches but no changes, which keeps a plain search apart from
  // replacing with an empty string.
  EXPECT_TRUE(planned("aa", literal("a")).changes.empty());
}

TEST(PlanText, TruncatedOnlyAboveTwoThousand) {
  struct Case {
    std::size_t count;
    bool truncated;
  };
  // Exactly 2,000 matches make a complete plan. The mark is set once a further match exists, so
  // the search has to look beyond the last match it returns.
  for (const Case c : {Case{1999, false}, Case{2000, false}, Case{2001, true}, Case{2500, true}}) {
    const Plan plan = planned(std::string(c.count, 'a'), literal("a"), "b");
    EXPECT_EQ(plan.matches.size(), std::min<std::size_t>(c.count, 2000)) << c.count;
    EXPECT_EQ(plan.changes.size(), plan.matches.size()) << c.count;
    EXPECT_EQ(plan.truncated, c.truncated) << c.count;
  }
}

TEST(PlanText, Refusals) {
  struct Case {
    Query query;
    std::string expected;
  };
  // Each kind of broken expression has its own message key, so the user can be told what is wrong.
  // The repeated group in the last case is valid syntax and fails on its compiled size alone.
  const std::vector<Case> cases = {
      {literal(""), R"({"code":"Localized","message":{"key":"backend.searchLength"}})"},
      {literal(std::string(4097, 'a')),
       R"({"code":"Localized","message":{"key":"backend.searchLength"}})"},
      {regex("a\\"), R"({"code":"Localized","message":{"key":"backend.regexEscape"}})"},
      {regex("\\i"), R"({"code":"Localized","message":{"key":"backend.regexEscape"}})"},
      {regex("[\\B]"), R"({"code":"Localized","message":{"key":"backend.regexEscape"}})"},
      {regex("[ab"), R"({"code":"Localized","message":{"key":"backend.regexClassUnclosed"}})"},
      {regex("(ab"), R"({"code":"Localized","message":{"key":"backend.regexGroupUnclosed"}})"},
      {regex("ab)"), R"({"code":"Localized","message":{"key":"backend.regexGroupUnopened"}})"},
      {regex("+a"), R"({"code":"Localized","message":{"key":"backend.regexRepetitionMissing"}})"},
      {regex("(?:abc|def){4000}"),
       R"({"code":"Localized","message":{"details":{"code":"Invalid","message":"regular expression is too large"},"key":"backend.regexInvalid"}})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(plan_text("ab", 0, 1, c.query, std::nullopt)), c.expected)
        << c.query.pattern.substr(0, 20);
  // One letter less than the refused pattern above: 4,096 is the longest accepted.
  EXPECT_EQ(refusal(plan_text("ab", 0, 1, literal(std::string(4096, 'a')), std::nullopt)),
            "planned");
  // Other compile failures carry the engine's own text.
  const auto other = plan_text("ab", 0, 1, regex("a{2,1}"), std::nullopt);
  ASSERT_FALSE(other.ok());
  // The engine's wording may differ between its versions, so the message is merely required not to
  // be empty.
  const nlohmann::json value = other.error().to_value();
  EXPECT_EQ(value["message"]["key"], "backend.regexInvalid");
  EXPECT_EQ(value["message"]["details"]["code"], "Invalid");
  EXPECT_FALSE(value["message"]["details"]["message"].get<std::string>().empty());
}

TEST(PlanText, RunawayMatchingAndQuadraticWordsAreRefused) {
  // The letters can be split into ones and twos in a number of ways that grows exponentially, and
  // the final b makes each of them fail at the end of the line. Matching has to stop at a bound
  // and report it.
  const std::string line = std::string(5000, 'a') + "b";
  const auto runaway = plan_text(line, 0, 1, regex("(a|aa)+$"), std::nullopt);
  ASSERT_FALSE(runaway.ok());
  EXPECT_EQ(runaway.error().to_value()["message"]["key"], "backend.regexInvalid");
  // The run is joined to the x, so the match from its first letter is no whole word. Each retry
  // starts one letter later and again reads to the end, which adds up to about 200,000 × 200,000 /
  // 2 letters, or 20 billion. The retries therefore need a bound of their own.
  const auto words = plan_text(
      "x" + std::string(200'000, 'a'), 0, 1,
      Query{.pattern = "a+", .regex = true, .whole_word = true, .lang = {}}, std::nullopt);
  ASSERT_FALSE(words.ok());
  EXPECT_EQ(words.error().to_value()["message"]["key"], "backend.regexInvalid");
  EXPECT_EQ(words.error().to_value()["message"]["details"]["code"], "Invalid");
}

TEST(Plan, RangeOfTheDocument) {
  // In UTF-16 units the emoji covers 0 to 2, the first a is at 2, the line feed at 4, the second a
  // at 5, and the text ends at 7.
  const support::Rope text("😀ab\nab");
  struct Case {
    std::uint64_t from, to;
    Ranges expected;
  };
  const Case cases[] = {
      {0, 7, {{2, 3}, {5, 6}}},
      {3, 7, {{5, 6}}},
      {1, 3, {{2, 3}}},  // inside the pair: from its character
      {2, 2, {}},
  };
  for (const Case& c : cases) {
    auto made = plan(text, 9, literal("a"), c.from, c.to, std::nullopt);
    ASSERT_TRUE(made.ok()) << c.from;
    EXPECT_EQ(ranges(*made), c.expected) << c.from << "-" << c.to;
    EXPECT_EQ(made->revision, 9u);
  }
  const std::string range_refusal =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.editRange"}}})";
  // A range that runs backwards and one that ends past the text, at 8 of 7, are refused alike and
  // not cut to fit.
  EXPECT_EQ(refusal(plan(text, 9, literal("a"), 5, 3, std::nullopt)), range_refusal);
  EXPECT_EQ(refusal(plan(text, 9, literal("a"), 0, 8, std::nullopt)), range_refusal);
  // Both the query and the range are wrong here. The answer names the query, so it is checked
  // first.
  EXPECT_EQ(refusal(plan(text, 9, literal(""), 5, 3, std::nullopt)),
            R"({"code":"Localized","message":{"key":"backend.searchLength"}})");
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Texts of many leaves of the rope and many 64 KiB windows of its search, their matches a
// few KiB long or a few bytes apart, so that seams between leaves or windows fall inside
// matches and beside them. Each plan of the rope, of the whole and of its middle third, is
// the plan of the same text held in one piece.
TEST(Plan, LongTextsMatchAsInOnePiece) {
  const std::string mixed = repeated("ab中é😀", 300);  // 3,300 bytes
  // The last word has no space after it, so the pattern begins and ends with a letter and the
  // whole-word check matters at both ends.
  const std::string words = repeated("wörd ", 400) + "wörd";
  std::string joined_dashes;  // runs of 1 to 3 letters, each joined to the dash after it
  // The generator is seeded with a fixed number, so the text is the same on each run.
  for (std::mt19937 random(17); joined_dashes.size() < 600'000;)
    joined_dashes += repeated("é", random() % 3 + 1) + "- ";
  std::string numbered_lines;  // "<n> ab中" lines between lines of dashes
  for (int line = 0; line < 3000; ++line)
    numbered_lines += std::to_string(line) + " ab中\n" + std::string(150, '-') + "\n";
  // Each of the 900 units holds one separate word and one run of fifty words joined together. A
  // search for the exact word finds 900; the expression for any word from w to d also takes the
  // joined runs and finds 1,800.
  const std::string joined_words = repeated("wörd " + repeated("wörd", 50) + " ", 900);
  struct Case {
    const char* name;
    Query query;
    std::string text;
    // The expected count is written out because comparing two plans alone would also pass if both
    // missed the same matches.
    std::size_t matches;
    bool truncated = false;
    std::optional<std::string> replacement = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"literal, the last match at the very end", literal(mixed),
       repeated(mixed + "|", 250) + mixed, 251},
      {"the text ends one character short of a match", literal(mixed),
       repeated(mixed + "|", 20) + mixed.substr(0, mixed.size() - 4), 20},
      {"caseless, matches longer than the pattern (KELVIN SIGN for k)",
       Query{.pattern = repeated("kσé中", 500), .lang = {}},
       repeated(repeated("\u212AΣÉ中", 500) + "; " + repeated("kσé中", 499) + "; ", 150), 150},
      {"caseless Turkish dotted and dotless i",
       Query{.pattern = repeated("ıi", 300), .lang = "tr-TR"},
       repeated(repeated("Iİ", 300) + "-" + repeated("ii", 300) + "-", 300), 300},
      {"whole words beside spaces, letters, digits and ideographs",
       Query{.pattern = words, .case_sensitive = true, .whole_word = true, .lang = {}},
       repeated(" " + words + " \n#\nё" + words + ".\n#\n" + words + "9\n#\n中" + words + "中\n#\n",
                60),
       120},
      {"one-character whole words, each joined to the letter before it but the last",
       Query{.pattern = "-", .whole_word = true, .lang = {}}, joined_dashes + " -", 1},
      {"literal replaced, truncated past the first windows", literal("中é"),
       repeated(std::string(97, '-') + "中é", 3000), 2000, true, "X"},
      {"regular expression with a group", regex("(中)é😀a"), repeated(mixed + "|", 40), 2000, true,
       "[$1]"},
      // Texts without line feeds are matched in pieces, telling the matcher the text goes on;
      // with them a window vouches for the searches that start before its last one.
      {"regular expression, matches a few KiB long", regex("a[^|]+😀"), repeated(mixed + "|", 250),
       250},
      {"a start reported past where the match began", regex(R"(a[^|]+\K😀)"),
       repeated(mixed + "|", 250), 250},
      {"regular expression within lines, replaced", regex("(a)(.+)😀"), repeated(mixed + "\n", 250),
       250, false, "[$2]"},
      {"a match longer than a window", regex("<[^>]*>"),
       repeated("<" + repeated(mixed, 40) + ">", 3), 3},
      {"a line longer than a window", regex("<.*>"), repeated("<" + repeated(mixed, 40) + ">\n", 3),
       3},
      {"matches across lines: a negated class", regex("<[^>]*>"),
       repeated("<" + repeated("ab中\n", 20000) + ">", 3), 3},
      {"matches across lines: dot matching all, lazily", regex("(?s)<.*?>"),
       repeated("<" + repeated("ab中\n", 20000) + ">", 3), 3},
      {"matches across lines: white space", regex(R"(<[\w\s]*>)"),
       repeated("<" + repeated("ab中\n", 20000) + ">", 3), 3},
      {"a match taking in a line feed", regex(R"(é😀\nab)"), repeated(mixed + "\n", 250), 249},
      {"a literal of three lines", literal("😀\n" + mixed + "\nab"), repeated(mixed + "\n", 250),
       124},
      {"matches taking in up to three line feeds", regex(R"(😀\n\n?\n?ab)"),
       repeated(mixed + "\n" + mixed + "\n\n" + mixed + "\n\n\n", 84), 251},
      {"look-behind reaching before the window", regex("(?<=é{100})b"),
       repeated(repeated("é", 100) + "b", 3000), 2000, true},
      {"^ and $ by lines", regex(R"(^\d+ ab中$)"), numbered_lines, 2000, true},
      {"^ and $ in pieces", regex(R"(^\s*\d+ ab中$)"), numbered_lines, 2000, true},
      {"word boundaries", regex(R"(\bwörd\b)"), joined_words, 900},
      {"whole words of a regular expression",
       Query{.pattern = "w[a-zö]+d",
             .regex = true,
             .case_sensitive = true,
             .whole_word = true,
             .lang = {}},
       joined_words, 1800},
      {"a lazy quantifier", regex("<.+?>"),
       repeated("<" + repeated("é", 500) + ">" + repeated("é", 100) + ">", 500), 500},
      {"empty matches after a look-behind", regex(R"((?<=\|))"), repeated(mixed + "|", 250), 250},
      {"empty matches at line ends and the very end", regex("$"), repeated(mixed + "\n", 250), 251},
      {"a match at the very end", regex("é😀$"), repeated(mixed + "|", 250) + mixed, 1},
      {"anchored where each search starts, read whole", regex(R"(\Ga)"),
       std::string(1000, 'a') + "|" + std::string(200'000, 'a'), 1000},
      {"a verb ending the search, read whole", regex("a(*COMMIT)b"),
       "ac" + repeated(mixed + "|", 40), 0},
  };
  for (const Case& c : cases) {
    const support::Rope rope(c.text);
    auto whole = plan(rope, 5, c.query, 0, rope.utf16(), c.replacement);
    ASSERT_TRUE(whole.ok()) << c.name << ": " << whole.error().debug();
    // The reference is the plan of the same text in one piece, made without the rope.
    const Plan expected = planned(c.text, c.query, c.replacement);
    EXPECT_EQ(whole->matches.size(), c.matches) << c.name;
    EXPECT_EQ(whole->truncated, c.truncated) << c.name;
    EXPECT_EQ(ranges(*whole), ranges(expected)) << c.name;
    EXPECT_EQ(whole->changes, expected.changes) << c.name;

    // A third of the length may fall inside a surrogate pair. The rope turns it into a whole
    // character, and the slice and its first offset are both taken from that character, so the two
    // plans count from the same place.
    const std::size_t from = rope.char_of_utf16(rope.utf16() / 3);
    const std::size_t to = rope.char_of_utf16(rope.utf16() * 2 / 3);
    // The range is matched as if it were the whole text: the reference sees nothing outside the
    // slice, so anchors, look-behinds and word checks at its edges must not look past them either.
    auto middle = plan(rope, 5, c.query, rope.utf16() / 3, rope.utf16() * 2 / 3, c.replacement);
    ASSERT_TRUE(middle.ok()) << c.name;
    const Plan sliced =
        planned(rope.slice(from, to), c.query, c.replacement, rope.utf16_of_char(from));
    EXPECT_EQ(ranges(*middle), ranges(sliced)) << c.name;
    EXPECT_EQ(middle->changes, sliced.changes) << c.name;
    EXPECT_EQ(middle->truncated, sliced.truncated) << c.name;
  }
}

// Expressions made of a rare letter and a few items that may or may not take in line feeds,
// over a text of short runs of those letters between long runs of filler, spaces and line
// feeds: each plan of the rope is the plan of the text in one piece.
TEST(Plan, GeneratedExpressionsMatchAsInOnePiece) {
  // The items mix those that can take in a line feed, such as `\s` and `[^a]`, with those that
  // cannot, such as the dot, and with assertions that have no width.
  const std::vector<std::string> items = {"a", "b", "\\n",    "\\s", "[^a]",      ".", "\\b",
                                          "$", "^", "(?<=b)", "y",   "(?:a|\\s)", "é"};
  const std::vector<std::string> repetitions = {"", "", "?", "*", "+", "{2}", "{1,3}", "*?"};
  // A fixed seed makes a failure repeatable, and the messages below print the expression
  // concerned.
  std::mt19937 random(29);
  std::string text;
  const std::string letters[] = {"a", "b", "x", " ", "\n", "é"};
  while (text.size() < 300'000) {
    // Between 20 and 199 characters of filler, about half of them y, followed by 1 to 6 of the
    // letters the expressions look for. Matches are thus possible at many places but do not cover
    // the text.
    for (std::size_t n = random() % 180 + 20; n > 0; --n) text += "yy \n"[random() % 4];
    for (std::size_t n = random() % 6 + 1; n > 0; --n) text += letters[random() % 6];
  }
  const support::Rope rope(text);
  for (int round = 0; round < 100; ++round) {
    // Each expression starts with a, b or x, none of which occurs in the filler, and goes on with
    // up to three items.
    std::string source = std::string(1, "abx"[random() % 3]);
    for (std::size_t n = random() % 4; n > 0; --n)
      source += items[random() % items.size()] + repetitions[random() % repetitions.size()];
    const Query query = regex(source);
    const auto expected = plan_text(text, 0, 5, query, std::nullopt);
    const auto whole = plan(rope, 5, query, 0, rope.utf16(), std::nullopt);
    // An expression may also be refused. The rope must then refuse it with the same error, and the
    // round ends there because neither result holds a plan.
    ASSERT_EQ(whole.ok(), expected.ok()) << source;
    if (!expected.ok()) {
      EXPECT_EQ(refusal(whole), refusal(expected)) << source;
      continue;
    }
    EXPECT_EQ(ranges(*whole), ranges(*expected)) << source;
    EXPECT_EQ(whole->truncated, expected->truncated) << source;
  }
}

// The bounds on the work of matching and of whole-word retries fail a plan read in windows
// as they fail the text in one piece, with the same explanation.
TEST(Plan, BoundsOnTheWorkFailAsInOnePiece) {
  const std::string filler = repeated("ab中é😀 ", 15'000);  // 165,000 bytes
  struct Case {
    const char* name;
    Query query;
    std::string text;
  };
  // Filler stands before and after the costly part, so the bound is reached well inside the text
  // and not in the first window.
  const Case cases[] = {
      {"backtracking without end", regex("(a|aa)+$"),
       filler + std::string(5000, 'a') + "b" + filler},
      {"the machine code's stack", regex(R"(<(?:\w|\s)*>)"),
       filler + "<" + repeated("ab中\n", 20'000) + ">" + filler},
      {"whole-word retries", Query{.pattern = "a+", .regex = true, .whole_word = true, .lang = {}},
       filler + "x" + std::string(200'000, 'a') + filler},
  };
  for (const Case& c : cases) {
    const std::string expected = refusal(plan_text(c.text, 0, 5, c.query, std::nullopt));
    // Makes sure the case really passes a bound. Otherwise two successful plans would compare
    // equal as "planned" and the test would show nothing.
    EXPECT_NE(expected, "planned") << c.name;
    const support::Rope rope(c.text);
    EXPECT_EQ(refusal(plan(rope, 5, c.query, 0, rope.utf16(), std::nullopt)), expected) << c.name;
  }
}

TEST(Plan, ReplacementsAreBounded) {
  const support::Rope text(std::string(3000, 'a'));
  const std::string limit =
      R"({"code":"Localized","message":{"key":"backend.limit","values":{"limit":"4 MiB","subject":"Markdown"}}})";
  // 2,000 changes of 2,098 bytes pass 4 MiB in all; 2,097 bytes stay within it.
  EXPECT_EQ(refusal(plan(text, 1, literal("a"), 0, 3000, std::string(2098, 'b'))), limit);
  // The text has 3,000 matches, but the plan stops at 2,000. Then 2,000 × 2,097 is 4,194,000, just
  // under the 4,194,304 bytes of 4 MiB, while 2,000 × 2,098 is 4,196,000.
  EXPECT_EQ(refusal(plan(text, 1, literal("a"), 0, 3000, std::string(2097, 'b'))), "planned");
  // A single replacement longer than 1 MiB has its own refusal. It comes before the limit on the
  // total, which 2,000 such changes would pass as well.
  EXPECT_EQ(refusal(plan(text, 1, literal("a"), 0, 3000, std::string(1'048'577, 'b'))),
            R"({"code":"Localized","message":{"key":"backend.searchRangeLimit"}})");
  // The range covers one letter and so one match, which keeps the total at 1 MiB and tests the
  // length of the replacement alone.
  EXPECT_EQ(refusal(plan(text, 1, literal("a"), 0, 1, std::string(1'048'576, 'b'))), "planned");
}

TEST(PlanSegments, EachSegmentByItself) {
  // Joined together, the first two segments would contain "bc". It must not be found, since a
  // match cannot run from one segment into the next.
  const std::vector<TextSegment> segments = {{"ab", 0}, {"cd", 10}, {"😀cd", 20}};
  auto made = plan_segments(3, segments, regex("bc|cd"), "[$0]");
  ASSERT_TRUE(made.ok());
  // Offsets are those within the segment plus the segment's own start. The last match comes after
  // an emoji of two units, so it begins at 20 + 2 = 22.
  EXPECT_EQ(ranges(*made), (Ranges{{10, 12}, {22, 24}}));
  EXPECT_EQ(made->changes[1].insert, "[cd]");
  EXPECT_EQ(made->revision, 3u);
  EXPECT_EQ(made->changes, (std::vector<edits::Change>{{10, 12, "[cd]"}, {22, 24, "[cd]"}}));
  EXPECT_FALSE(made->truncated);
}

TEST(PlanSegments, TruncatedAcrossSegments) {
  // The first two segments hold exactly 2,000 matches between them, and the third adds the one
  // that makes the plan incomplete.
  const std::vector<TextSegment> segments = {
      {std::string(1500, 'a'), 0}, {std::string(500, 'a'), 2000}, {"a", 3000}};
  auto made = plan_segments(1, segments, literal("a"), std::nullopt);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made->matches.size(), 2000u);
  EXPECT_TRUE(made->truncated);
  // The last match kept is the 500th letter of the second segment, which starts at 2000: 2000 +
  // 499 = 2499.
  EXPECT_EQ(made->matches.back().from, 2499u);
  // Without the third segment the limit is met but not passed, so the plan counts as complete.
  auto exact = plan_segments(1, {segments[0], segments[1]}, literal("a"), std::nullopt);
  EXPECT_FALSE(exact->truncated);
}

TEST(PlanSegments, LimitsAtTheEdgeAndOneOver) {
  const std::string range_limit =
      R"({"code":"Localized","message":{"key":"backend.searchRangeLimit"}})";
  // This query finds nothing in the texts below, so a refusal can come from the size of the input
  // alone.
  const Query none = literal("zz");
  EXPECT_EQ(refusal(plan_segments(1, std::vector<TextSegment>(10'000), none, std::nullopt)),
            "planned");
  EXPECT_EQ(refusal(plan_segments(1, std::vector<TextSegment>(10'001), none, std::nullopt)),
            range_limit);
  // The limit applies to the segments together: 4,194,303 letters and one more are exactly 4 MiB.
  // The next list is one letter over in total, though neither of its segments exceeds 4 MiB by
  // itself.
  const std::vector<TextSegment> full = {{std::string(4'194'303, 'a'), 0}, {"a", 0}};
  EXPECT_EQ(refusal(plan_segments(1, full, none, std::nullopt)), "planned");
  const std::vector<TextSegment> over = {{std::string(4'194'304, 'a'), 0}, {"a", 0}};
  EXPECT_EQ(refusal(plan_segments(1, over, none, std::nullopt)), range_limit);
  EXPECT_EQ(refusal(plan_segments(1, {{"a", 0}}, none, std::string(1'048'576, 'b'))), "planned");
  // One byte over refuses even with no match.
  EXPECT_EQ(refusal(plan_segments(1, {{"a", 0}}, none, std::string(1'048'577, 'b'))), range_limit);
  // One match in each of 2,000 segments, so the total size of the changes must be added up across
  // segments. The same replacement lengths as for the rope fall on either side of 4 MiB.
  const std::vector<TextSegment> many(2000, TextSegment{"a", 0});
  EXPECT_EQ(
      refusal(plan_segments(1, many, literal("a"), std::string(2098, 'b'))),
      R"({"code":"Localized","message":{"key":"backend.limit","values":{"limit":"4 MiB","subject":"Markdown"}}})");
  EXPECT_EQ(refusal(plan_segments(1, many, literal("a"), std::string(2097, 'b'))), "planned");
}

}  // namespace
}  // namespace kimbet::search::document
