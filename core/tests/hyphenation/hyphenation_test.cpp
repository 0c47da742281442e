/*
 * Checks where words may break, from the pattern sets up to the soft hyphens put into running
 * text. A tag leads to a shared Hyphenator, whose points are character indices, not byte offsets;
 * a break at index i falls before character i. The tests turn the words into characters with chars
 * and show the breaks with marked, so that an expectation reads like a hyphenated word. Small sets
 * built in place isolate single rules, such as which pattern wins at a gap, while the real sets
 * are checked by their counts and by sample words.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/hyphenation/hyphenator.h"
#include "conversion/hyphenation/soft_hyphens.h"
#include "support/utf8.h"

namespace kimbet::conversion::hyphenation {
namespace {

// The decoder moves the position on by the length of each character, which is why the loop has no
// step of its own.
std::u32string chars(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) out.push_back(support::utf8::next(text, at));
  return out;
}

// The text with `mark` before each character at the given indices.
std::string marked(std::string_view text, const std::vector<std::size_t>& at,
                   std::string_view mark) {
  const auto characters = chars(text);
  std::string out;
  // One cursor runs through the indices alongside the text, so they have to be in ascending order;
  // an index that came too late would block all those after it.
  std::size_t next = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (next < at.size() && at[next] == i) {
      out += mark;
      ++next;
    }
    support::utf8::append(out, characters[i]);
  }
  return out;
}

const Hyphenator& of(std::string_view tag) {
  const auto* found = hyphenator(tag);
  EXPECT_NE(found, nullptr) << tag;
  return *found;
}

TEST(HyphenationSets, HoldTheirPatternsExceptionsAndLimits) {
  struct Case {
    const char* tag;
    // The longest pattern is counted in letters, without its digits. Left and right are the fewest
    // characters that must stay before the first break and after the last.
    std::size_t patterns, exceptions, longest, left, right;
  };
  const Case cases[] = {
      {"de", 36709, 0, 12, 2, 2}, {"en-GB", 8527, 8, 8, 2, 3}, {"en", 4938, 14, 9, 2, 3},
      {"es", 4694, 0, 13, 2, 2},  {"fr", 1145, 0, 14, 2, 3},   {"pt", 427, 2, 6, 2, 3},
      {"ru", 7021, 184, 7, 2, 2}, {"tr", 597, 0, 5, 2, 2},
  };
  for (const auto& c : cases) {
    const auto& set = of(c.tag);
    EXPECT_EQ(set.patterns(), c.patterns) << c.tag;
    EXPECT_EQ(set.exceptions(), c.exceptions) << c.tag;
    EXPECT_EQ(set.longest(), c.longest) << c.tag;
    EXPECT_EQ(set.left(), c.left) << c.tag;
    EXPECT_EQ(set.right(), c.right) << c.tag;
  }
}

TEST(HyphenationSets, LanguagesWithoutASetHaveNoHyphenator) {
  // A tag with an underscore is not understood, so "en_GB" finds nothing although "en-GB" has a
  // set.
  for (const char* tag : {"id", "vi", "th", "zh", "ja", "", "-", "xx", "en_GB"}) {
    EXPECT_EQ(hyphenator(tag), nullptr) << tag;
  }
  // Pointers are compared, not contents: Australian English uses the very same object as British
  // English, not the general English one.
  EXPECT_EQ(hyphenator("en-AU"), hyphenator("en-GB"));
  EXPECT_NE(hyphenator("en-AU"), hyphenator("en"));
}

TEST(HyphenationSetsConcurrency, ThreadsAskingAtOnceShareOneBuild) {
  // The slots exist before the first thread starts, so none of them moves, and each thread writes
  // only its own. They are read after all threads have been joined.
  std::vector<const Hyphenator*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = hyphenator("pt-BR"); });
  for (auto& thread : threads) thread.join();
  for (const auto* found : seen) EXPECT_EQ(found, seen.front());
  EXPECT_NE(seen.front(), nullptr);
}

TEST(HyphenatorPoints, BreakWordsWhereTheirSetAllows) {
  struct Case {
    const char* tag;
    const char* word;
    const char* broken;
  };
  const Case cases[] = {
      {"en", "hyphenation", "hy-phen-ation"},
      {"en", "typesetting", "type-set-ting"},
      {"en", "table", "ta-ble"},
      {"en", "project", "project"},  // an exception without hyphens
      {"en-GB", "hyphenation", "hy-phen-a-tion"},
      {"en-GB", "university", "uni-ver-sity"},  // from the exceptions
      {"de", "Silbentrennung", "Sil-ben-tren-nung"},
      {"fr", "l'extraordinaire", "l'ex-tra-or-di-naire"},
      {"fr", "l\u2019extraordinaire", "l\u2019ex-tra-or-di-naire"},
      {"tr", "Kırmızı", "Kır-mı-zı"},
      {"tr", "KIRMIZI", "KIR-MI-ZI"},  // I lowers to ı
      {"tr", "İstanbul'da", "İs-tan-bul'da"},
      // Fewer than left + right characters.
      {"en", "aaaa", "aaaa"},
      {"de", "abc", "abc"},
  };
  for (const auto& c : cases) {
    const auto& set = of(c.tag);
    // The points ignore case, but marked puts them into the word as it was written, so capitals
    // survive in the result.
    EXPECT_EQ(marked(c.word, set.points(chars(c.word)), "-"), c.broken) << c.tag;
  }
}

TEST(HyphenatorPoints, NeverBreakNextToAnApostrophe) {
  // Both patterns allow breaks around their character, which gives gaps 1, 2, 3, 4 and 5 in
  // "bab'ab". Gaps 3 and 4 touch the apostrophe and are refused, leaving 1, 2 and 5.
  const auto set = Hyphenator::build(
      R"({"left": 1, "right": 1, "patterns": "1a1 1'1", "exceptions": ""})", "xx");
  // The set elides: the word is matched whole and the apostrophe's gaps are refused.
  EXPECT_EQ(marked("bab'ab", set.points(chars("bab'ab")), "-"), "b-a-b'a-b");
  // No pattern here has an apostrophe, so the word is split at it. Each "bab" breaks at 1 and 2,
  // and the second part's points are shifted by 4 to become 5 and 6.
  const auto parts =
      Hyphenator::build(R"({"left": 1, "right": 1, "patterns": "1a1", "exceptions": ""})", "xx");
  // Each part between apostrophes breaks by itself.
  EXPECT_EQ(marked("bab'bab", parts.points(chars("bab'bab")), "-"), "b-a-b'b-a-b");
}

// A thread remembers the breaks of words it broke: what it answers again must be the set's
// own, for sets that break the same words otherwise, for a set built anew where another
// stood, and for words with more breaks or letters than it keeps.
TEST(HyphenatorPoints, WordsBrokenAgainBreakByTheirOwnSet) {
  const auto set_of = [](const char* patterns) {
    return Hyphenator::build(std::string(R"({"left": 1, "right": 1, "patterns": ")") + patterns +
                                 R"(", "exceptions": ""})",
                             "xx");
  };
  // Lists all the inner gaps of a word: a length of 3 gives 1 and 2.
  const auto everywhere = [](std::size_t length) {
    std::vector<std::size_t> out;
    for (std::size_t p = 1; p < length; ++p) out.push_back(p);
    return out;
  };
  const auto every = set_of("b1b");
  // An odd value allows a break and an even one forbids it, so these two sets give opposite
  // answers for the same word.
  const auto never = set_of("b2b");
  // From the second round on the words have been seen before, so an answer that was remembered
  // wrongly would show there.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(every.points(U"bbb"), everywhere(3)) << round;
    EXPECT_EQ(never.points(U"bbb"), std::vector<std::size_t>()) << round;
    EXPECT_EQ(every.points(U"BbB"), everywhere(3)) << round;
    EXPECT_EQ(every.points(std::u32string(12, U'b')), everywhere(12)) << round;
    EXPECT_EQ(every.points(std::u32string(20, U'b')), everywhere(20)) << round;
    // This set is destroyed at the end of each round, and the next may be built at the same
    // address with the opposite pattern. Breaks remembered by address alone would then be wrong.
    const auto anew = set_of(round % 2 == 0 ? "b2b" : "b1b");
    EXPECT_EQ(anew.points(U"bbb"), round % 2 == 0 ? std::vector<std::size_t>() : everywhere(3))
        << round;
  }
}

TEST(HyphenatorBuild, ReadsDigitsGapsRepeatsAndExceptions) {
  // The gap between a and b takes 3 from the later of its two patterns and breaks. Between b and c
  // the values 2 and 1 meet; the larger is even, so there is no break. The key "source" is not
  // needed and is passed over.
  const auto set = Hyphenator::build(
      R"({"left": 1, "right": 1, "patterns": "a1b a3b 2c b1c", "exceptions": "x-y-z wo-rd",
          "source": "skipped"})",
      "xx");
  EXPECT_EQ(set.patterns(), 3u);  // a repeated pattern replaces the earlier one
  EXPECT_EQ(set.longest(), 2u);
  EXPECT_EQ(marked("abcab", set.points(chars("abcab")), "-"),
            "a-bca-b");  // the larger, even value wins at b|c
  // No pattern matches these letters, so the breaks can come only from the exception.
  EXPECT_EQ(marked("xyz", set.points(chars("xyz")), "-"), "x-y-z");
  EXPECT_EQ(marked("Word", set.points(chars("Word")), "-"), "Wo-rd");
}

// Exceptions of 4, 64 and 70 letters over patterns that break between every two letters: an
// exception wins at its own length only, on either side of 64 letters too.
TEST(HyphenatorBuild, ExceptionsWinAtTheirLengthsOnly) {
  // Builds a word of b's with one hyphen after the given number of letters: a length of 4 and a
  // place of 1 give "b-bbb", whose only point is 1.
  const auto exception = [](std::size_t length, std::size_t at) {
    return std::string(at, 'b') + "-" + std::string(length - at, 'b');
  };
  const auto set = Hyphenator::build(
      R"({"left": 1, "right": 1, "patterns": "b1b", "exceptions": ")" + exception(4, 1) + " " +
          exception(64, 63) + " " + exception(70, 35) + R"("})",
      "xx");
  const auto everywhere = [](std::size_t length) {
    std::vector<std::size_t> out;
    for (std::size_t p = 1; p < length; ++p) out.push_back(p);
    return out;
  };
  // The lengths beside each exception must fall back to the patterns and break everywhere, so 3
  // and 5 surround 4, 63 and 65 surround 64, and 71 follows 70.
  const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
      {3, everywhere(3)},   {4, {1}},   {5, everywhere(5)},   {63, everywhere(63)}, {64, {63}},
      {65, everywhere(65)}, {70, {35}}, {71, everywhere(71)},
  };
  for (const auto& [length, points] : cases) {
    EXPECT_EQ(set.points(chars(std::string(length, 'b'))), points) << length;
  }
}

TEST(HyphenatorBuildDeathTest, StopsOnASetThatDoesNotRead) {
  // The rows after the first are close to a valid set and differ in one thing each: text after the
  // end, a negative or fractional limit, missing or repeated patterns, a number in place of a
  // string, and a list in place of an object.
  const char* sets[] = {
      "not json",
      R"({"left": 2, "right": 2, "patterns": "", "exceptions": ""} x)",
      R"({"left": -1, "right": 2, "patterns": "", "exceptions": ""})",
      R"({"left": 2, "right": 2.5, "patterns": "", "exceptions": ""})",
      R"({"left": 2, "right": 2, "exceptions": ""})",
      R"({"left": 2, "right": 2, "patterns": "", "patterns": "", "exceptions": ""})",
      R"({"left": 2, "right": 2, "patterns": 3, "exceptions": ""})",
      R"([1])",
  };
  for (const char* set : sets) {
    // The build ends the process, so the macro runs it in a child process and looks for the
    // message in what that prints to its error stream.
    EXPECT_DEATH(Hyphenator::build(set, "xx"), "the patterns are ours") << set;
  }
}

TEST(SoftHyphens, BreakOnlyWordsTheRulesAllow) {
  struct Case {
    const char* tag;
    const char* text;
    const char* marked;
  };
  // A run needs a second word before any is broken, and a line feed separates runs where U+2028
  // does not. Words with a capital after the first letter, a digit, or a hyphen, full stop or soft
  // hyphen inside stay as they are. So KIRMIZI is unbroken here, although its set has points for
  // it.
  const Case cases[] = {
      {"en", "university press", "uni·ver·sity press"},
      {"en", "university", "university"},  // a run of one word
      {"en", "university\npress", "university\npress"},
      {"en", "university\u2028press", "uni·ver·sity\u2028press"},  // not a line feed
      {"en", "hyphenation \uFFFC", "hyphenation \uFFFC"},          // an object is no word
      {"en", "hyphenation 42", "hyphenation 42"},                  // nor is a figure
      {"en", "hyphenation\u2014hyphenation end", "hy·phen·ation\u2014hy·phen·ation end"},
      {"en", "hyphenation\u2013hyphenation end", "hy·phen·ation\u2013hy·phen·ation end"},
      {"en", "Hyphenation end", "Hy·phen·ation end"},  // a sentence-initial capital
      {"en", "HyphenAtion end", "HyphenAtion end"},
      {"en", "e-mail mp3 e.g. hyphen\u00ADation end", "e-mail mp3 e.g. hyphen\u00ADation end"},
      {"es", "(murciélago), fin", "(mur·cié·la·go), fin"},
      {"tr", "KIRMIZI Kırmızı son", "KIRMIZI Kır·mı·zı son"},
      {"fr", "l'extraordinaire fin", "l'ex·tra·or·di·naire fin"},
  };
  for (const auto& c : cases) {
    // A visible dot stands in for the soft hyphen, which could not be seen in a failure message.
    EXPECT_EQ(marked(c.text, soft_hyphens(chars(c.text), of(c.tag)), "·"), c.marked) << c.text;
  }
}

TEST(SoftHyphens, EditsPutTheHyphenBeforeItsCharacter) {
  const auto edits = soft_hyphen_edits(chars("table tennis"), of("en"));
  // The edit replaces characters 2 up to 3, the "b" of "table", with a soft hyphen and the same
  // "b", so no letter is lost. The last word, "tennis", gets no edit.
  const std::vector<runs::RunEdit> expected = {{2, 3, "\u00ADb"}};
  EXPECT_EQ(edits, expected);
  EXPECT_TRUE(soft_hyphen_edits(U"", of("en")).empty());
}

TEST(SoftHyphens, EnterEveryContainerButHeadingsTablesAndLinks) {
  using model::Kind;
  // The kinds are listed by hand in both loops, so a kind added to the model is not checked until
  // it is put into one of them.
  for (const auto kind : {Kind::Heading, Kind::Table, Kind::Link}) {
    EXPECT_FALSE(hyphenates_inside(kind));
  }
  for (const auto kind : {Kind::Paragraph, Kind::BlockQuote, Kind::List, Kind::Item, Kind::Emphasis,
                          Kind::Strong, Kind::Image, Kind::FootnoteDefinition}) {
    EXPECT_TRUE(hyphenates_inside(kind));
  }
}

}  // namespace
}  // namespace kimbet::conversion::hyphenation
