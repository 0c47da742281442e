/*
 * Checks how var() references in a style value are replaced and what the two patterns for tags and
 * relative lengths match. The resolver cases share one table of variables that holds plain values,
 * chains and cycles; an expected nullopt means the value as a whole cannot be resolved. The
 * pattern cases walk a matcher over a string and compare spans and groups.
 */
#include <string>

#include <gtest/gtest.h>

#include "publish/inline/values.h"

namespace kimbet::publish::inline_ {
namespace {

TEST(ResolveVars, ReferencesFallbacksAndDepth) {
  Vars vars = {{"--a", "var(--b)"},       {"--b", "red"},
               {"--pad", "1px 2px"},      {"--missing-inside", "var(--missing)"},
               {"--self", "var(--self)"}, {"--ping", "var(--pong)"},
               {"--pong", "var(--ping)"}};
  // A chain of eight references resolves; nine are too deep.
  for (int i = 1; i <= 9; ++i) {
    // Builds --c1 to --c9, each naming the next and the last holding blue. Starting at --c2
    // follows eight references, starting at --c1 nine.
    vars["--c" + std::to_string(i)] = i == 9 ? "blue" : "var(--c" + std::to_string(i + 1) + ")";
  }
  struct Case {
    const char* value;
    std::optional<std::string> expected;
  };
  // A fallback is used only when the named variable is absent: --missing-inside exists but fails
  // to resolve, so its blue is ignored. Brackets inside quotes do not count towards the closing
  // one. The cycles end in nullopt.
  const Case cases[] = {
      {"red", "red"},
      {"var(--a)", "red"},
      {"1px solid var( --b )", "1px solid red"},
      {"var(--pad) var(--b)", "1px 2px red"},
      {"var(--missing,blue)", "blue"},
      {"var(--missing, var(--b))", "red"},
      {"var(--missing)", std::nullopt},
      {"var(--missing-inside,blue)", std::nullopt},
      {"var(--missing,\"a)b\")", "\"a)b\""},
      {"var(--missing,'(')x", "'('x"},
      {"var(--missing,calc(1px + (2px)))", "calc(1px + (2px))"},
      {"var(--a", std::nullopt},
      {"var(--self)", std::nullopt},
      {"var(--ping)", std::nullopt},
      {"var(--c1)", std::nullopt},
      {"var(--c2)", "blue"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_vars(c.value, vars), c.expected) << c.value;
  EXPECT_EQ(resolve_vars("var(--missing,x)", {}), "x");
  // The third argument is the depth to start from, and 9 is past the limit even for a value
  // without references.
  EXPECT_EQ(resolve_vars("red", vars, 9), std::nullopt);
}

TEST(Patterns, TagsAndRelativeLengths) {
  support::regex::Matcher tags(TAG_PATTERN());
  ASSERT_EQ(tags.find("a <b class=\"x\">b</b>", 0), support::regex::Found::Match);
  EXPECT_EQ(tags.span().start, 2u);
  // The end is exclusive: the tag is 13 characters long and starts at 2.
  EXPECT_EQ(tags.span().end, 15u);

  support::regex::Matcher lengths(REM_PATTERN());
  std::string found;
  const std::string value = "1.5rem 2em,-.5em calc(3rem/2em) 4emx 5px";
  // Each search resumes at the end of the last match, so neighbouring lengths such as 3rem/2em are
  // both found.
  for (std::size_t at = 0; lengths.find(value, at) == support::regex::Found::Match;
       at = lengths.span().end) {
    const auto number = *lengths.group(2);
    const auto unit = *lengths.group(3);
    found += value.substr(number.start, number.end - number.start) + ":" +
             value.substr(unit.start, unit.end - unit.start) + " ";
  }
  // 4emx is left out because a letter follows the unit, and px is not a relative unit.
  EXPECT_EQ(found, "1.5:rem 2:em -.5:em 3:rem 2:em ");
}

}  // namespace
}  // namespace kimbet::publish::inline_
