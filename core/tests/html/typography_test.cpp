/*
 * Checks the typographic pass by comparing whole strings: typed text goes in with a language tag,
 * and the typeset text is expected out. A tag is looked up with quote_marks, the record found is
 * handed to typeset, and the edits that come back are spliced into the text, which also checks
 * that they are in order. Rows whose text stays the same matter as much as the others, since they
 * mark where a rule must not apply.
 */
#include "conversion/html/typography.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "html/document.h"
#include "support/utf8.h"

namespace kimbet::conversion::html {
namespace {

using testing::characters;

// The text with the pass's edits spliced in, after checking their order.
std::string typeset_text(const std::string& text, const QuoteMarks& marks) {
  // Edits count positions in this run of characters, not bytes of the UTF-8 text, so the splice
  // copies from `run` and encodes each character again.
  const auto run = characters(text);
  const auto edits = typeset(run, marks);
  std::string out;
  std::size_t at = 0;
  for (const auto& edit : edits) {
    // An edit has to replace at least one character; a pure insertion, with start equal to end,
    // fails here.
    EXPECT_LT(edit.start, edit.end) << text;
    // Edits come sorted and may touch but not overlap, since `at` is the end of the one before.
    EXPECT_LE(at, edit.start) << text;
    for (; at < edit.start && at < run.size(); ++at) support::utf8::append(out, run[at]);
    out += edit.replacement;
    // Skips the characters replaced. For "a--b", an edit from 1 to 3 copies "a", adds the dash and
    // goes on at 3 with "b".
    at = edit.end;
  }
  for (; at < run.size(); ++at) support::utf8::append(out, run[at]);
  return out;
}

struct Case {
  std::string tag;
  std::string text;
  std::string typeset;
};

// The ASSERT leaves this function when a tag has no record, so the optional-like result is not
// dereferenced; the remaining rows of that table are then skipped.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto marks = quote_marks(c.tag);
    ASSERT_TRUE(marks) << c.tag;
    EXPECT_EQ(typeset_text(c.text, *marks), c.typeset) << "[" << c.tag << "] " << c.text;
  }
}

// Typed double quotes take the language's outer marks, which is why en-GB turns them into single
// ones. Between Hebrew letters the same keys give gershayim and geresh instead.
TEST(Typeset, QuotationMarksAndApostrophes) {
  check({
      {"en", "\"word", "“word"},
      {"en", "word\" next", "word” next"},
      {"en", "don't", "don’t"},
      {"en", "'90s", "’90s"},
      {"en", "'word", "‘word"},
      {"en", "the dogs' bones", "the dogs’ bones"},
      {"en", "\"a 'b' c\"", "“a ‘b’ c”"},
      {"en", "a \" b \" c", "a “ b ” c"},
      {"en", "(\"a\")", "(“a”)"},
      {"en", "\"\"", "“”"},
      {"en-GB", "\"a\" and 'b'", "‘a’ and “b”"},
      {"de", "\"Wort\" und 'so'", "„Wort“ und ‚so‘"},
      {"de-CH", "\"Wort\"", "«Wort»"},
      {"fr", "\"mot\"", "«\u202Fmot\u202F»"},
      {"fr", "\" mot \"", "« mot »"},
      {"he", "א\"ב", "א״ב"},
      {"he", "א'ב", "א׳ב"},
      {"he", "\"שלום\"", "”שלום“"},
  });
}

// The number of hyphens decides: two give an en dash, three an em dash, four stay as typed. German
// also changes a single hyphen between spaces or in "10-20", but not in "2026-10-07", where a
// second hyphen follows.
TEST(Typeset, DashesAndStops) {
  check({
      {"en", "a--b", "a–b"},
      {"en", "a -- b", "a – b"},
      {"en", "a---b", "a—b"},
      {"en", "a----b", "a----b"},
      {"en", "a - b", "a - b"},
      {"en", "so...", "so…"},
      {"en", "so....", "so...."},
      {"en", "so..", "so.."},
      {"en", "10-20", "10-20"},
      {"en-GB", "a -- b", "a – b"},
      {"en-GB", "a--b", "a–b"},
      {"de", "a - b", "a – b"},
      {"de", "10-20", "10–20"},
      {"de", "2026-10-07", "2026-10-07"},
      {"de", "3-16-148410-0", "3-16-148410-0"},
      {"de", "a-b", "a-b"},
      {"ru", "слово - слово", "слово - слово"},
      {"ru", "слово --- слово", "слово\u00A0— слово"},
      {"ru", "слово — слово", "слово\u00A0— слово"},
      {"ru", "  — слово", "  — слово"},
      {"es", "---Vienes", "—Vienes"},
      {"es", "a\n---Vienes", "a\n—Vienes"},
      {"es", "---¿Vienes?", "---¿Vienes?"},
      {"es", "dijo---, y", "dijo—, y"},
      {"pt", "---Aonde?", "— Aonde?"},
      {"pt", "—Aonde?", "— Aonde?"},
      {"pt", "— Aonde?", "— Aonde?"},
      {"pt", "disse --- e", "disse — e"},
  });
}

// An abbreviation counts only as a whole, so "xz. B." and "z. B.x" stay. French adds or replaces
// the space before a mark, but not inside "10:30" or where nothing precedes the mark.
TEST(Typeset, SpacesOfAbbreviationsAndPunctuation) {
  check({
      {"de", "z. B. so", "z.\u202FB. so"},
      {"de", "Z. B. so", "Z.\u202FB. so"},
      {"de", "z.B. so", "z.B. so"},
      {"de", "d. h.", "d.\u202Fh."},
      {"de", "xz. B.", "xz. B."},
      {"de", "z. B.x", "z. B.x"},
      {"fr", "Bonjour !", "Bonjour\u202F!"},
      {"fr", "Bonjour!", "Bonjour\u202F!"},
      {"fr", "Note : x", "Note\u00A0: x"},
      {"fr", "a; b", "a\u202F; b"},
      {"fr", "10:30", "10:30"},
      {"fr", "voir:/x", "voir:/x"},
      {"fr", "! x", "! x"},
      {"fr", "«\u202Fmot\u202F» !", "«\u202Fmot\u202F»\u202F!"},
  });
}

// Digit groups need one to three digits, then groups of exactly three: "1 000 000" is bound,
// "12345 678" and "1 0000" are not.
TEST(Typeset, BoundSpaces) {
  check({
      {"ru", "в Москве", "в\u00A0Москве"},
      {"ru", "И я", "И\u00A0я"},
      {"ru", "если бы", "если\u00A0бы"},
      {"ru", "1994 г.", "1994\u00A0г."},
      {"ru", "50 %", "50\u00A0%"},
      {"ru", "10 км", "10\u00A0км"},
      {"ru", "10 кмx", "10 кмx"},
      {"ru", "1 000 000", "1\u00A0000\u00A0000"},
      {"ru", "12345 678", "12345 678"},
      {"ru", "1 0000", "1 0000"},
      {"ru", "ав Москве", "ав Москве"},
      {"ru", "в  Москве", "в  Москве"},
      {"ru", "в \"Москве\"", "в\u00A0«Москве»"},
      {"ru", "см. www.a.ru и 5", "см. www.a.ru и\u00A05"},
  });
}

// The opening mark goes where the sentence or clause starts, after an opening quote, and a pair is
// mirrored: "?!" is opened by "¡¿".
TEST(Typeset, InvertedMarks) {
  check({
      {"es", "Vienes?", "¿Vienes?"},
      {"es", "¿Vienes?", "¿Vienes?"},
      {"es", "Hola. Vienes?!", "Hola. ¡¿Vienes?!"},
      {"es", "Qué bien!", "¡Qué bien!"},
      {"es", "\uFFFC vienes?", "\uFFFC vienes?"},
      {"es", "Sí? no", "¿Sí? no"},
      {"es", "a?b", "a?b"},
      {"es", "\"Vienes?\"", "“¿Vienes?”"},
      {"es", "Uno: dos?", "Uno: ¿dos?"},
      {"es", "uno\ndos?", "uno\n¿dos?"},
      {"es", "Ves www.a.es?", "¿Ves www.a.es?"},
  });
  // With `inverted` off, quotes and dashes are still typeset; only the opening marks stay away.
  auto off = quote_marks("es");
  ASSERT_TRUE(off);
  off->inverted = false;
  EXPECT_EQ(typeset_text("Vienes? \"sí\" -- no", *off), "Vienes? “sí” – no");
}

TEST(Typeset, WebAddressesKeepWhatWasTyped) {
  check({
      {"en", "see www.a--b.com/'x'y z", "see www.a--b.com/'x'y z"},
      {"en", "www.a.b...", "www.a.b…"},
      {"en", "at http://a.b/c--d. \"x\"", "at http://a.b/c--d. “x”"},
      {"en", "(see https://a.b/c) --", "(see https://a.b/c) –"},
      {"en", "xhttp://a--b", "xhttp://a–b"},
      {"fr", "mailto:a@b.fr ?", "mailto:a@b.fr\u202F?"},
  });
}

TEST(Typeset, LanguagesWithoutQuotationMarksHaveNoRecord) {
  for (const char* tag : {"ja", "zh", "th", "xx", "", "en_GB"}) {
    EXPECT_FALSE(quote_marks(tag)) << tag;
  }
  // A region without marks of its own falls back on its language, while "en_GB" above, with an
  // underscore, finds nothing.
  const auto marks = quote_marks("es-MX");
  ASSERT_TRUE(marks);
  EXPECT_TRUE(marks->inverted);
  EXPECT_EQ(marks->double_.first, "“");
  EXPECT_FALSE(quote_marks("en")->inverted);
}

}  // namespace
}  // namespace kimbet::conversion::html
