/*
 * Exercises compiling a pattern and searching with it. Regex::compile returns either a Regex or a
 * CompileError with a kind and a text; a Matcher built on the Regex then searches a subject from a
 * byte offset and answers Match, Limit or something else. After a match, span() and group() give
 * byte offsets into the subject. Two helpers shorten this path for tests that need only the
 * matched text.
 */
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/regex.h"

namespace kimbet::support::regex {
namespace {

// A pattern that fails to compile is recorded as a test failure, and a plain "x" is returned in
// its place so that the caller can go on. A fatal assertion is not possible here, as those only
// work in functions returning void.
Regex compiled(std::string_view pattern, Options options = {}) {
  auto made = Regex::compile(pattern, options);
  if (auto* error = std::get_if<CompileError>(&made)) {
    ADD_FAILURE() << pattern << ": " << error->text;
    return std::get<Regex>(Regex::compile("x", {}));
  }
  return std::get<Regex>(std::move(made));
}

// The text of the first match at or after `start`, or "-" without one.
std::string first(std::string_view pattern, std::string_view subject, Options options = {},
                  std::size_t start = 0) {
  const Regex regex = compiled(pattern, options);
  Matcher matcher(regex);
  // A search stopped at its limit also gives "-", so this helper cannot tell it from no match.
  if (matcher.find(subject, start) != Found::Match) return "-";
  const Span span = matcher.span();
  return std::string(subject.substr(span.start, span.end - span.start));
}

TEST(Regex, ClassesFollowEveryScript) {
  struct Case {
    std::string_view pattern, subject, expected;
  };
  // The classes and \b go by Unicode properties, not ASCII. In "котик кот" the first кот is passed
  // over because a letter follows it and so no word ends there.
  const Case cases[] = {
      {R"(\w+)", "  élan", "élan"},    {R"(\w+)", "。中文字", "中文字"},   {R"(\d+)", "x٣٤y", "٣٤"},
      {R"(\s)", "a\u3000b", "\u3000"}, {R"(\bкот\b)", "котик кот", "кот"}, {R"(.)", "😀", "😀"},
  };
  for (const Case& c : cases) EXPECT_EQ(first(c.pattern, c.subject), c.expected) << c.pattern;
}

TEST(Regex, OptionsAndStart) {
  // Caseless matching pairs single characters: ß does not match SS, so STRASSE is skipped.
  EXPECT_EQ(first("straße", "STRASSE STRAßE", {.caseless = true}), "STRAßE");
  EXPECT_EQ(first("σ", "Σ", {.caseless = true}), "Σ");
  EXPECT_EQ(first("b", "B"), "-");
  EXPECT_EQ(first("^b", "a\nb"), "-");
  EXPECT_EQ(first("^b$", "a\nb\nc", {.multiline = true}), "b");
  // What lies before the start still counts for anchors.
  EXPECT_EQ(first(R"(\bb)", "ab b", {}, 1), "b");
  // The caret stays tied to the start of the subject, not to the offset where the search begins.
  EXPECT_EQ(first("^a", "aa", {}, 1), "-");
}

TEST(Regex, IllFormedSubjectsNeverMatchInside) {
  // The dot does not take the stray byte E9, yet the subject as a whole is still searched and the
  // later word found.
  EXPECT_EQ(first("caf.", "caf\xE9 cafe"), "cafe");
  EXPECT_EQ(first("x", "\xFF\xFEx"), "x");
}

TEST(Regex, GroupsByNumberAndName) {
  // Numbers follow the opening brackets, named or not: a is 1, word is 2, c is 3. In "xb" only
  // group 2 takes part; an unused group and a number past the last both give nullopt.
  const Regex regex = compiled(R"((a)|(?<word>b)(c)?)");
  EXPECT_EQ(regex.groups(), 3u);
  EXPECT_EQ(regex.group_number("word"), 2u);
  EXPECT_EQ(regex.group_number("none"), std::nullopt);
  Matcher matcher(regex);
  ASSERT_EQ(matcher.find("xb", 0), Found::Match);
  EXPECT_EQ(matcher.group(1), std::nullopt);
  ASSERT_TRUE(matcher.group(2));
  EXPECT_EQ(matcher.group(2)->start, 1u);
  EXPECT_EQ(matcher.group(3), std::nullopt);
  EXPECT_EQ(matcher.group(4), std::nullopt);
  EXPECT_EQ(matcher.group(400), std::nullopt);
}

TEST(Regex, CompileErrorsByKind) {
  struct Case {
    std::string_view pattern;
    Syntax syntax;
  };
  const Case cases[] = {
      {"ab\\", Syntax::Escape},        {"\\c", Syntax::Escape},
      {"\\i", Syntax::Escape},         {"[\\B]", Syntax::Escape},
      {"[abc", Syntax::ClassUnclosed}, {"(ab", Syntax::GroupUnclosed},
      {"ab)", Syntax::GroupUnopened},  {"*a", Syntax::RepetitionMissing},
      {"a{2,1}", Syntax::Other},       {"(?<n>a)(?<n>b)", Syntax::Other},
  };
  for (const Case& c : cases) {
    auto made = Regex::compile(c.pattern, {});
    ASSERT_TRUE(std::holds_alternative<CompileError>(made)) << c.pattern;
    const auto& error = std::get<CompileError>(made);
    EXPECT_EQ(error.syntax, c.syntax) << c.pattern << ": " << error.text;
    EXPECT_FALSE(error.text.empty());
  }
}

TEST(Regex, ExpressionsTooLargeToCompile) {
  // Each alternative of a bounded repetition is written out in the compiled form.
  auto made = Regex::compile("(?:abc|def){4000}", {});
  ASSERT_TRUE(std::holds_alternative<CompileError>(made));
  EXPECT_EQ(std::get<CompileError>(made).syntax, Syntax::Other);
  EXPECT_EQ(std::get<CompileError>(made).text, "regular expression is too large");
  EXPECT_TRUE(std::holds_alternative<Regex>(Regex::compile("(?:abc|def){400}", {})));
}

TEST(Regex, RunawayBacktrackingStopsAtItsBound) {
  // A run of a's can be split into a and aa in a number of ways that grows like the Fibonacci
  // series: 5 for four letters, 8 for five. The final b makes each of them fail at $, so 200
  // letters could never be tried to the end.
  const Regex regex = compiled("(a|aa)+$");
  Matcher matcher(regex);
  const std::string subject = std::string(200, 'a') + "b";
  EXPECT_EQ(matcher.find(subject, 0), Found::Limit);
  EXPECT_FALSE(matcher.error_text().empty());
  // The matcher serves the next subject as before.
  EXPECT_EQ(matcher.find("aaaa", 0), Found::Match);
}

}  // namespace
}  // namespace kimbet::support::regex
