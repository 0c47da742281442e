// Randomised input for the parser, the model's parse driver, the HTML import and the
// document views, meant to run under AddressSanitizer and UBSan. Random bytes and random
// sequences of Markdown and HTML fragments; the seed is fixed so a failure repeats, and
// KIMBET_FUZZ_ITERATIONS asks for a longer run.

#include <algorithm>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/import.h"
#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "fuzz.h"
#include "markdown/outline.h"
#include "markdown/parser.h"
#include "markdown/references.h"
#include "markdown/semantic.h"

namespace kimbet::markdown {
namespace {

using kimbet::testing::fuzz_iterations;

// Pieces that open, close or half-build a construct, so that joining them leaves delimiters
// unmatched and blocks nested in odd ways. Some are not valid UTF-8. The NUL is built with an
// explicit length, because a plain literal would end at it and give an empty string.
const std::vector<std::string> kFragments = {"\n",
                                             "\n\n",
                                             " ",
                                             "  ",
                                             "    ",
                                             "\t",
                                             "\r\n",
                                             "\r",
                                             "a",
                                             "word ",
                                             "\xC3\xA9",
                                             "\xE6\x97\xA5",
                                             "\xF0\x9F\x98\x80",
                                             "\xFF",
                                             "\xC3",
                                             std::string(1, '\0'),
                                             "*",
                                             "**",
                                             "_",
                                             "__",
                                             "~",
                                             "~~",
                                             "^",
                                             "=",
                                             "==",
                                             "$",
                                             "$$",
                                             "`",
                                             "```",
                                             "~~~",
                                             "[",
                                             "]",
                                             "[[",
                                             "]]",
                                             "(",
                                             ")",
                                             "<",
                                             ">",
                                             "> ",
                                             "- ",
                                             "+ ",
                                             "* ",
                                             "1. ",
                                             "2) ",
                                             "# ",
                                             "### ",
                                             "---",
                                             "***",
                                             "===",
                                             "|",
                                             "| a |",
                                             "|-|",
                                             ":-:",
                                             "\\",
                                             "\\(",
                                             "\\)",
                                             "\\[",
                                             "\\]",
                                             "&amp;",
                                             "&#",
                                             "&#x41;",
                                             ";",
                                             "!",
                                             "![",
                                             "](",
                                             "](<",
                                             ">)",
                                             "\"",
                                             "'",
                                             "[^",
                                             "[^1]",
                                             "[^1]: ",
                                             "[x]: /u",
                                             "[x]",
                                             "[ ] ",
                                             "[x] ",
                                             "<div>",
                                             "</div>",
                                             "<b>",
                                             "</b>",
                                             "<br>",
                                             "<!--",
                                             "-->",
                                             "<?",
                                             "?>",
                                             "<![CDATA[",
                                             "]]>",
                                             "<a href=\"javascript:x\">",
                                             "<http://a.b>",
                                             "<a@b.c>",
                                             ": ",
                                             "{#id .c k=v}",
                                             "> [!NOTE]",
                                             "+++",
                                             "[toc]",
                                             "<pre>",
                                             "<table><tr><td>",
                                             "<span>",
                                             "\xE2\x80\x83",
                                             "\\|"};

// Makes raw bytes about one time in four and joined fragments otherwise. With 120 pieces that is
// at most 479 bytes or 119 fragments, and either form can be empty. pieces must be at least 1,
// since it is used as a divisor.
std::string random_text(std::mt19937& rng, std::size_t pieces) {
  std::string out;
  if (rng() % 4 == 0) {
    std::size_t n = rng() % (pieces * 4);
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(rng() % 256));
    return out;
  }
  // The generator's sequence is fixed by the standard but this distribution's mapping is not, so
  // one seed can give different texts with different standard libraries.
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::size_t n = rng() % pieces;
  for (std::size_t i = 0; i < n; ++i) out += kFragments[pick(rng)];
  return out;
}

// Holds the parser to two rules: every event's range lies within the text, and start and end
// events nest properly. A failed assertion leaves only this function, so the caller goes on with
// its next check.
void check_parse(const std::string& text, const Options& options) {
  Parsed parsed = parse(text, options);
  // The tags still open, innermost last.
  std::vector<TagKind> open;
  for (const Event& e : parsed.events) {
    ASSERT_LE(e.range.begin, e.range.end);
    ASSERT_LE(e.range.end, text.size());
    if (e.kind == EventKind::Start) open.push_back(e.tag);
    if (e.kind == EventKind::End) {
      // Checked before back(), which needs a non-empty list.
      ASSERT_FALSE(open.empty());
      ASSERT_EQ(open.back(), e.tag);
      open.pop_back();
    }
  }
  // Tags still open here were started and never ended, which even unfinished input must not cause.
  ASSERT_TRUE(open.empty());
  for (const Definition& d : parsed.definitions) ASSERT_LE(d.range.end, text.size());
}

TEST(Fuzz, ParserAndDriverSurviveRandomInput) {
  std::mt19937 rng(20240611);
  const std::size_t runs = fuzz_iterations(1500);
  // No extensions, all of them, and the set that the model's own parse uses.
  std::vector<Options> option_sets = {Options{}, Options::all(),
                                      conversion::model::parse_options()};
  for (std::size_t i = 0; i < runs; ++i) {
    std::string text = random_text(rng, 120);
    // With the seed fixed, the run number is enough to find the failing input again.
    SCOPED_TRACE(::testing::Message() << "run " << i);
    for (const Options& o : option_sets) check_parse(text, o);
    std::vector<messages::Message> notices;
    Result<std::vector<conversion::model::Node>> nodes = conversion::model::parse(text, notices);
    // A refused parse is accepted here; the calls inside only have to get through the tree, and
    // their results are not compared.
    if (nodes.ok()) {
      conversion::model::toc(*nodes, true);
      (void)conversion::model::plain(*nodes);
    }
    // These must succeed on any bytes. The size limit cannot interfere, because 119 fragments of
    // at most 23 bytes make under 3 KB.
    ASSERT_TRUE(outline(text).ok());
    ASSERT_TRUE(semantic(text).ok());
    (void)broken_references(text, std::filesystem::temp_directory_path());
  }
}

// Everything an event says, compared field by field.
bool same_event(const Event& a, const Event& b) {
  // A field added to Event has to be added here too, or a difference in it goes unnoticed. The
  // four-iterator form of std::equal compares lengths as well, so a shorter list does not pass as
  // a prefix.
  return a.kind == b.kind && a.tag == b.tag && a.level == b.level && a.alert == b.alert &&
         a.link_type == b.link_type && a.metadata == b.metadata && a.fenced == b.fenced &&
         a.ordered == b.ordered && a.checked == b.checked && a.has_pothole == b.has_pothole &&
         a.text == b.text && a.range == b.range && a.start() == b.start() &&
         a.title() == b.title() && a.reference() == b.reference() &&
         a.heading_id() == b.heading_id() &&
         std::equal(a.classes().begin(), a.classes().end(), b.classes().begin(),
                    b.classes().end()) &&
         std::equal(a.alignments().begin(), a.alignments().end(), b.alignments().begin(),
                    b.alignments().end());
}

// The events of the headings within a whole parse.
std::vector<Event> heading_events(const Parsed& parsed) {
  std::vector<Event> out;
  // Greater than zero while inside a heading.
  int depth = 0;
  for (const Event& e : parsed.events) {
    // Counting up before the copy and down after it keeps the heading's own start and end events
    // in the result.
    if (e.is_start(TagKind::Heading)) ++depth;
    if (depth > 0) out.push_back(e);
    if (e.is_end(TagKind::Heading)) --depth;
  }
  return out;
}

// Compares two other ways of parsing with the full parse: parse_view must give the same events
// throughout, and parse_headings exactly those that belong to headings, ranges included.
TEST(Fuzz, ViewsAndHeadingsGiveTheEventsOfTheWholeParse) {
  std::mt19937 rng(515);
  const std::size_t runs = fuzz_iterations(1500);
  for (std::size_t i = 0; i < runs; ++i) {
    const std::string text = random_text(rng, 120);
    SCOPED_TRACE(::testing::Message() << "run " << i);
    for (const Options& options : {Options{}, Options::all()}) {
      const Parsed whole = parse(text, options);
      const Parsed viewed = parse_view(text, options);
      // The sizes are asserted first because the loop indexes both lists with one counter.
      ASSERT_EQ(viewed.events.size(), whole.events.size());
      for (std::size_t k = 0; k < whole.events.size(); ++k) {
        ASSERT_TRUE(same_event(viewed.events[k], whole.events[k])) << k;
      }
      const std::vector<Event> headings = heading_events(whole);
      const Parsed only = parse_headings(text, options);
      ASSERT_EQ(only.events.size(), headings.size());
      for (std::size_t k = 0; k < headings.size(); ++k) {
        ASSERT_TRUE(same_event(only.events[k], headings[k])) << k;
      }
    }
  }
}

// Parses of growing and shrinking inputs on one thread, each read while the next one is
// made: memory a parse gave back and a later parse took again must never still be seen
// through the earlier result (under AddressSanitizer, reading a spare chunk fails).
TEST(Fuzz, ParsesReuseMemoryWithoutStaleViews) {
  std::mt19937 rng(99);
  // Large sizes are followed by small ones and the other way round, so a parse meets memory left
  // by one of a very different size.
  const std::size_t pieces[] = {10, 4000, 200, 60000, 30, 20000, 150000, 5, 800};
  // Reads every byte of the event texts, so a view into released memory is touched and not merely
  // held. The sum makes changed contents visible without a sanitizer too.
  auto read_all = [](const Parsed& parsed) {
    std::size_t sum = 0;
    for (const Event& e : parsed.events) {
      for (char c : e.text) sum += static_cast<unsigned char>(c);
      for (std::string_view c : e.classes()) sum += c.size();
      sum += e.title().size() + e.reference().size();
    }
    return sum;
  };
  std::deque<std::string> texts;  // what the views point into, never moved
  Parsed previous;
  std::size_t previous_sum = 0;
  // Two passes over nine sizes make 18 rounds. Nine is odd, so each size goes once through parse
  // and once through parse_view: the first has rounds 0 and 9.
  for (std::size_t round = 0; round < 2 * std::size(pieces); ++round) {
    const std::string& text =
        texts.emplace_back(random_text(rng, pieces[round % std::size(pieces)]));
    Parsed parsed = round % 2 == 0 ? parse(text, Options::all()) : parse_view(text, Options::all());
    // The earlier result is read after the new parse was made and before it is replaced, the
    // moment when wrongly shared memory would show. In round 0 it is an empty result with the sum
    // 0.
    ASSERT_EQ(read_all(previous), previous_sum) << round;
    previous_sum = read_all(parsed);
    // The assignment lets go of the older result, which frees its memory for a later parse to
    // take.
    previous = std::move(parsed);
  }
}

// Model builds of growing and shrinking inputs on one thread, which keeps the builder's
// working lists between them: each tree equals the one a fresh thread builds, and still
// does after the later builds reused that memory (under AddressSanitizer, a node still
// pointing into it fails).
TEST(Fuzz, ModelBuildsReuseMemoryWithoutStaleNodes) {
  std::mt19937 rng(2026);
  const std::size_t pieces[] = {10, 4000, 200, 60000, 30, 20000, 150000, 5, 800};
  using Nodes = std::vector<conversion::model::Node>;
  // A refused text becomes an empty list, so the comparisons below still work on it.
  auto build = [](const std::string& text) {
    std::vector<messages::Message> notices;
    Result<Nodes> nodes = conversion::model::parse(text, notices);
    return nodes.ok() ? std::move(*nodes) : Nodes{};
  };
  // A new thread starts without any working lists kept from earlier builds, which makes its tree
  // the reference. The join comes before the return because the thread writes to a local variable.
  auto build_on_fresh_thread = [&](const std::string& text) {
    Nodes nodes;
    std::thread([&] { nodes = build(text); }).join();
    return nodes;
  };
  // Both start empty, so round 0 also checks that an empty text builds an empty tree.
  std::string previous_text;
  Nodes previous;
  for (std::size_t round = 0; round < 2 * std::size(pieces); ++round) {
    std::string text = random_text(rng, pieces[round % std::size(pieces)]);
    Nodes nodes = build(text);
    ASSERT_TRUE(nodes == build_on_fresh_thread(text)) << round;
    // The earlier tree is checked only after this round's text was built on the same thread, so
    // damage from reused memory appears here.
    ASSERT_TRUE(previous == build_on_fresh_thread(previous_text)) << round;
    // Tree and text move on together, since the next round rebuilds the one from the other.
    previous = std::move(nodes);
    previous_text = std::move(text);
  }
}

TEST(Fuzz, HtmlImportSurvivesRandomInput) {
  std::mt19937 rng(7);
  // Half of the requested count, so the default of 1000 gives 500 runs.
  const std::size_t runs = fuzz_iterations(1000) / 2;
  for (std::size_t i = 0; i < runs; ++i) {
    std::string text = random_text(rng, 60);
    std::vector<messages::Message> notices;
    Result<std::vector<conversion::model::Node>> nodes = conversion::html::parse(text, notices);
    // The import may refuse a text, but only because a limit was reached; any other error fails
    // the test.
    if (!nodes.ok()) {
      ASSERT_EQ(nodes.error().message()->key(), "backend.limit");
    }
  }
}

}  // namespace
}  // namespace kimbet::markdown
