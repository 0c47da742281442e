/*
 * Runs is_colour() over a table of theme values, some accepted and some refused, and prints the
 * text of a row that fails.
 */
#include "themes/colour.h"

#include <string>

#include <gtest/gtest.h>

namespace kimbet::themes {
namespace {

TEST(Colour, AcceptsTheCssFormsOfAThemeAndNothingElse) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The check judges form and not meaning: 64 digits as a single argument of rgb() pass, though no
  // colour has such a value, and 65 fail on length alone. White space around a value is ignored,
  // but a value of nothing else is refused.
  const Case cases[] = {
      {"#abc", true},
      {"#ABCD", true},
      {"#a1b2c3", true},
      {"#a1b2c3d4", true},
      {"  rgb(1, 2, 3)  ", true},
      {"rgba(1 2 3 / 50%)", true},
      {"hsl(120, 50%, 50%)", true},
      {"hsla(1,2%,3%,.5)", true},
      {"transparent", true},
      {"currentColor", true},
      {"\u00a0#fff\u2003", true},
      {"#12345", false},
      {"#12", false},
      {"#ggg", false},
      {"RGB(1,2,3)", false},
      {"hsl(120deg, 50%, 50%)", false},
      {"rgb(-1,2,3)", false},
      {"red", false},
      {"currentcolor", false},
      {"var(--x)", false},
      {"", false},
      {"   ", false},
      {"rgb(" + std::string(64, '1') + ")", true},
      {"rgb(" + std::string(65, '1') + ")", false},
      {"rgb(1,2,3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_colour(c.text), c.accepted) << c.text;
}

}  // namespace
}  // namespace kimbet::themes
