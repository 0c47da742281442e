/*
 * Drives edit_runs() over parsed and hand-built node trees. The edit function is handed the
 * characters of a run, gathered across its inline nodes, and returns replacements by character
 * range, which are written back into the leaves those characters came from. The tests look at both
 * ends of that path: the runs the function saw, and the tree or its HTML afterwards. The last test
 * checks the same round trip on random input, using gather_run() to read a run before and after
 * the edits.
 */
#include "conversion/text/runs.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/render.h"
#include "html/document.h"
#include "support/utf8.h"

namespace kimbet::conversion::text {
namespace {

using html::render;
using html::testing::characters;
using html::testing::document;
using model::Kind;
using model::Node;

// Positions in a run count code points while the text of an edit is UTF-8, so the tests convert
// between the two.
std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) support::utf8::append(out, c);
  return out;
}

bool paragraphs_only(Kind kind) {
  return kind == Kind::Paragraph;
}

TEST(EditRuns, RunsReadAsTheirCharactersAndEditsLandInTheirLeaves) {
  struct Case {
    std::string markdown;
    std::vector<std::string> runs;  // the characters each call of the edit function saw
    std::vector<RunEdit> edits;     // returned for the first run
    // An empty string means that the tree must render just as it did before the call.
    std::string html;
    bool (*filter)(Kind) = always;
  };
  // In the first row the run is "a b c" and the range 2 to 3 is the b inside the emphasis, so the
  // B lands there and the markup stays. Code spans and images appear as one U+FFFC, a soft break
  // as a newline, and edits over a code span or a break change nothing. In the "abcd" row the
  // second edit is empty, the third ends past the 4 characters and the fourth starts before the
  // end of an applied one; the last is valid again and still lands.
  const Case cases[] = {
      {"a *b* c", {"a b c"}, {{2, 3, "B"}}, "<p>a <em>B</em> c</p>\n"},
      {"x `co` y", {"x \uFFFC y"}, {{2, 3, "Z"}}, "<p>x <code>co</code> y</p>\n"},
      {"==hi== x", {"hi x"}, {{0, 2, "HI"}}, "<p><mark>HI</mark> x</p>\n"},
      {"a\nb", {"a\nb"}, {{1, 2, "-"}}, "<p>a\nb</p>\n"},
      {"![al *t*](p.png) [li](u)",
       {"\uFFFC li"},
       {{2, 4, "LI"}},
       "<p><img src=\"p.png\" alt=\"al t\" /> <a href=\"u\">LI</a></p>\n"},
      {"- [ ] task",
       {"task"},
       {{0, 1, "T"}},
       "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>Task</li>\n</ul>\n"},
      {"| a | b |\n|-|-|\n| c | d |",
       {"a", "b", "c", "d"},
       {{0, 1, "A"}},
       "<table><thead><tr><th>A</th><th>b</th></tr></thead><tbody><tr><td>c</td><td>d</td></tr>"
       "</tbody></table>\n"},
      {"| a |\n|-|\n| c |", {}, {}, "", paragraphs_only},
      {"```\ncode\n```\n\n    more", {}, {}, ""},
      {"a **b", {"a **b"}, {}, "<p>a **b</p>\n"},
      // Edits that break the contract are ignored; the ones before them stand.
      {"abcd",
       {"abcd"},
       {{0, 1, "A"}, {2, 2, "x"}, {3, 9, "x"}, {0, 2, "x"}, {3, 4, "D"}},
       "<p>AbcD</p>\n"},
  };
  for (const auto& c : cases) {
    auto nodes = document(c.markdown);
    // Rendered before the call because edit_runs() changes the nodes in place.
    const auto before = render(nodes);
    std::vector<std::string> seen;
    edit_runs(
        nodes,
        [&](std::u32string_view run) {
          seen.push_back(utf8(run));
          // Later runs get no edits, so in the table row just the first cell changes.
          return seen.size() == 1 ? c.edits : std::vector<RunEdit>();
        },
        c.filter);
    EXPECT_EQ(seen, c.runs) << c.markdown;
    EXPECT_EQ(render(nodes), c.html.empty() ? before : c.html) << c.markdown;
  }
}

TEST(EditRuns, AnEditOverTwoLeavesLandsInTheFirst) {
  // Two text leaves side by side form the run "ab". The range 0 to 2 covers both: the first takes
  // the whole replacement, and the second loses its character but stays in the tree as an empty
  // leaf.
  std::vector<Node> nodes = {Node::container(Kind::Paragraph, {Node::text("a"), Node::text("b")})};
  edit_runs(
      nodes,
      [](std::u32string_view) {
        return std::vector<RunEdit>{{0, 2, "Z"}};
      },
      always);
  EXPECT_EQ(nodes[0].children()[0].text(), "Z");
  EXPECT_EQ(nodes[0].children()[1].text(), "");
}

TEST(EditRuns, ARunWithoutEditsKeepsItsTree) {
  const std::string markdown = "a *b* [c](u) `d`\n\n> e\n\n| f |\n|-|\n| g |";
  auto nodes = document(markdown);
  edit_runs(
      nodes, [](std::u32string_view) { return std::vector<RunEdit>(); }, always);
  // Compares the nodes themselves and not their HTML, against a fresh parse of the same text.
  EXPECT_EQ(nodes, document(markdown));
}

// Passes that enter different containers, in one walk: each run is edited by the passes in
// their order, as a walk per pass edits it. The first doubles its run's last character and
// reads no heading, table or link; the second sees what the first wrote and marks it.
TEST(EditRuns, PassesInOneWalkEditAsAWalkEach) {
  const RunPass doubling{
      [](std::u32string_view run) {
        // On an empty run, size() - 1 would wrap round to the largest std::size_t and substr()
        // would throw.
        if (run.empty()) return std::vector<RunEdit>{};
        std::string twice = utf8(run.substr(run.size() - 1));
        // Replaces the last character by two of it: "quo te" gets the edit 5 to 6 with "ee" and
        // becomes "quo tee". The marking pass then finds the repeat at 6 and makes it "quo te!".
        return std::vector<RunEdit>{{run.size() - 1, run.size(), twice + twice}};
      },
      [](Kind kind) { return kind != Kind::Heading && kind != Kind::Table && kind != Kind::Link; }};
  const RunPass marking{[](std::u32string_view run) {
                          std::vector<RunEdit> edits;
                          for (std::size_t i = 1; i < run.size(); ++i) {
                            // Compares against the run as it was handed in, so three equal
                            // characters give two edits, one character wide each, ascending and
                            // not overlapping.
                            if (run[i] == run[i - 1]) edits.push_back({i, i + 1, "!"});
                          }
                          return edits;
                        },
                        always};
  const char* markdown =
      "# head\n\nab [li](u) cd\n\n> quo *te*\n\n| ta | bl |\n|-|-|\n| ce | ll |\n\n- it\n- em";
  auto each = document(markdown);
  // The reference result: two full walks, with doubling finished before marking starts.
  edit_runs(each, doubling.edit, doubling.filter);
  edit_runs(each, marking.edit, marking.filter);
  auto together = document(markdown);
  const RunPass both[] = {doubling, marking};
  edit_runs(together, both);
  EXPECT_EQ(render(together), render(each));
  // Guards against both ways agreeing merely because neither changed anything.
  EXPECT_NE(render(together), render(document(markdown)));
}

// Random runs of text, emphasis, code spans and breaks, and random valid edits over their
// text characters: reading the run again gives the characters with the edits spliced in.
TEST(EditRunsProperty, RandomValidEditsLandAsASpliceOfTheRunCharacters) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(132);
  // The pieces take from one to four UTF-8 bytes per character, so mixing up byte and character
  // positions would show.
  const std::vector<std::string> pieces = {"a", "bc", "é", "中文", "ค", "\U0001F600", " ", "--"};
  const auto text = [&] {
    std::string out;
    for (auto n = random() % 4 + 1; n > 0; --n) out += pieces[random() % pieces.size()];
    return Node::text(out);
  };
  for (int round = 0; round < 500; ++round) {
    std::vector<Node> inline_nodes;
    for (auto n = random() % 6 + 1; n > 0; --n) {
      switch (random() % 5) {
        case 0:
          // Two leaves in one emphasis let a random edit span a leaf boundary inside a nested
          // container.
          inline_nodes.push_back(Node::container(Kind::Emphasis, {text(), text()}));
          break;
        case 1:
          inline_nodes.push_back(Node::leaf(Kind::Code, "x"));
          break;
        case 2:
          inline_nodes.push_back(Node::leaf(Kind::SoftBreak));
          break;
        default:
          inline_nodes.push_back(text());
      }
    }
    std::vector<Node> nodes = {Node::container(Kind::Paragraph, std::move(inline_nodes))};
    std::u32string run;
    // The edits below are positions in this string, so it has to be gathered before they are
    // chosen.
    gather_run(nodes[0].children(), run, always);
    // Edits over stretches of text characters only, ascending and apart.
    std::vector<RunEdit> edits;
    std::u32string expected;
    for (std::size_t at = 0; at < run.size();) {
      const std::size_t longest = random() % 4 + 1;
      std::size_t end = at;
      // Stops at the placeholder of a code span and at a break, since neither is text that an edit
      // may replace.
      while (end < run.size() && run[end] != U'\uFFFC' && run[end] != U'\n' && end - at < longest) {
        ++end;
      }
      if (end > at && random() % 2) {
        // About one replacement in three is empty, which covers deletions.
        const std::string replacement = random() % 3 ? pieces[random() % pieces.size()] : "";
        edits.push_back({at, end, replacement});
        expected += characters(replacement);
      } else {
        // On a placeholder or a break end still equals at; without this step of one the loop would
        // never advance.
        end = std::max(end, at + 1);
        expected += run.substr(at, end - at);
      }
      at = end;
    }
    // The tree has a single paragraph, so the edits worked out above belong to the one run it
    // holds.
    edit_runs(
        nodes, [&](std::u32string_view) { return edits; }, always);
    std::u32string after;
    gather_run(nodes[0].children(), after, always);
    ASSERT_EQ(utf8(after), utf8(expected)) << "round " << round;
  }
}

}  // namespace
}  // namespace kimbet::conversion::text
