#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "history/diff.h"

namespace kimbet::history::diff {
namespace {

using Type = LineKind::Type;

std::vector<Status> statuses(const Comparison& comparison) {
  std::vector<Status> out;
  for (const auto& block : comparison.blocks) out.push_back(block.status);
  return out;
}

TEST(HistoryDiff, LineKinds) {
  struct Case {
    const char* line;
    LineKind kind;
  };
  const Case cases[] = {
      {"", {Type::Blank}},
      {" \t ", {Type::Blank}},
      {"\r", {Type::Blank}},
      {"\xe3\x80\x80", {Type::Blank}},  // ideographic space
      {"```js", {Type::Fence, '`', 3}},
      {"   ~~~~ x", {Type::Fence, '~', 4}},
      {"    ```", {Type::Text}},
      {"``", {Type::Text}},
      {"| a | b |", {Type::TableRow}},
      {"      |", {Type::TableRow}},
      {"#", {Type::Heading}},
      {"## Title", {Type::Heading}},
      {"######\tx", {Type::Heading}},
      {"####### x", {Type::Text}},
      {"#tag", {Type::Text}},
      {"    # x", {Type::Text}},
      {"- a", {Type::ListItem, 0, 0, 0}},
      {"  * a", {Type::ListItem, 0, 0, 2}},
      {"\t+ a", {Type::ListItem, 0, 0, 1}},
      {"1) a", {Type::ListItem}},
      {"123456789. a", {Type::ListItem}},
      {"1234567890. a", {Type::Text}},
      {"-a", {Type::Text}},
      {"1.a", {Type::Text}},
      {"plain words", {Type::Text}},
  };
  for (const auto& c : cases) EXPECT_EQ(line_kind(c.line), c.kind) << '"' << c.line << '"';
}

std::vector<std::string> block_texts(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& piece : blocks(text)) out.emplace_back(piece.text);
  return out;
}

TEST(HistoryDiff, BlocksOfMarkdown) {
  using Texts = std::vector<std::string>;
  // Fences hold their blank lines; a four-backtick fence needs four to close, with nothing
  // but white space after them; an unclosed fence runs to the end.
  EXPECT_EQ(block_texts("```\na\n\nb\n```\nafter"), (Texts{"```\na\n\nb\n```", "after"}));
  EXPECT_EQ(block_texts("````\n```\n```` x\n````  \nnext"),
            (Texts{"````\n```\n```` x\n````  ", "next"}));
  EXPECT_EQ(block_texts("~~~\na\n\n# not a heading"), (Texts{"~~~\na\n\n# not a heading"}));
  // A list item takes an indented sub-item and a lazy continuation; a blank line or an item
  // at its own indentation ends it.
  EXPECT_EQ(block_texts("- one\n  - sub\nlazy\n- two\n\n- three"),
            (Texts{"- one\n  - sub\nlazy", "- two", "- three"}));
  // Paragraphs, headings and tables; blank lines belong to no block.
  EXPECT_EQ(block_texts("# Head\npara one\nline two\n| a |\n| b |\n\n\ntext\n"),
            (Texts{"# Head", "para one\nline two", "| a |\n| b |", "text"}));
  EXPECT_TRUE(blocks("").empty());
  EXPECT_TRUE(blocks("\n \n").empty());
}

TEST(HistoryDiff, BlockRangesCountUtf16) {
  // 😀 is two UTF-16 units, é one; each line break one.
  const auto pieces = blocks("\xf0\x9f\x98\x80 a\n\n\xc3\xa9t\xc3\xa9\nx");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].start, 0u);
  EXPECT_EQ(pieces[0].end, 4u);
  EXPECT_EQ(pieces[1].start, 6u);
  EXPECT_EQ(pieces[1].end, 11u);
  EXPECT_EQ(pieces[1].text, "\xc3\xa9t\xc3\xa9\nx");
}

TEST(HistoryDiff, ChangedBlocksAndUnequalReplacements) {
  // One word replaced by one with no letter in common: the removed characters are exactly
  // the old word, in UTF-16 units from the block's start (the emoji counts 2).
  const auto changed =
      compare("# T\n\n\xf0\x9f\x98\x80 the quick fox", "# T\n\n\xf0\x9f\x98\x80 the dog fox");
  ASSERT_EQ(changed.blocks.size(), 2u);
  const Block& block = changed.blocks[1];
  EXPECT_EQ(block.status, Status::Changed);
  EXPECT_EQ(block.text, "\xf0\x9f\x98\x80 the quick fox");
  EXPECT_EQ(block.removed_chars, (std::vector<Range>{{7, 12}}));
  EXPECT_EQ(block.old_range, (Range{5, 21}));
  EXPECT_EQ(block.new_range, (Range{5, 19}));
  EXPECT_EQ(changed.summary, (Summary{0, 1, 0, 1}));

  // Two paragraphs replaced by three unlike them: removed then added, never changed.
  const auto replaced = compare("keep\n\nold one\n\nold two", "keep\n\nnew 1\n\nnew 2\n\nnew 3");
  EXPECT_EQ(statuses(replaced), (std::vector<Status>{Status::Same, Status::Removed, Status::Removed,
                                                     Status::Added, Status::Added, Status::Added}));
  EXPECT_EQ(replaced.summary, (Summary{2, 0, 3, 1}));
  EXPECT_EQ(replaced.blocks[3].text, "new 1");
  EXPECT_FALSE(replaced.blocks[3].old_range);
}

TEST(HistoryDiff, EqualAndEmptyTexts) {
  const std::string three = "one\n\ntwo\n\nthree";
  const auto same = compare(three, three);
  EXPECT_EQ(same.summary, (Summary{0, 0, 0, 3}));
  for (const auto& block : same.blocks) EXPECT_TRUE(block.text.empty());
  EXPECT_EQ(compare("", three).summary, (Summary{0, 0, 3, 0}));
  EXPECT_EQ(compare(three, "").summary, (Summary{3, 0, 0, 0}));
  EXPECT_TRUE(compare("", "").blocks.empty());
}

TEST(HistoryDiff, Separator) {
  const std::string old_text = "A\n \nB\xf0\x9f\x98\x80 \n\nC";  // A, "\n \n", B😀, " \n\n", C
  EXPECT_EQ(separator(old_text, 1, 4), "\n \n");
  EXPECT_EQ(separator(old_text, 1, 2), "\n");
  EXPECT_FALSE(separator(old_text, 4, 1));
  EXPECT_FALSE(separator(old_text, 1, 5));  // takes "B"
  EXPECT_FALSE(separator(old_text, 1, 1));  // no line break
  // 6 lies inside the emoji's pair and moves past it; an offset beyond the text is its end.
  EXPECT_EQ(separator(old_text, 6, 10), " \n\n");
  EXPECT_FALSE(separator(old_text, 9, 100));
  EXPECT_EQ(separator("x\n\n", 1, 100), "\n\n");
}

TEST(HistoryDiff, PlacementPutsBlocksBack) {
  {  // a removed middle paragraph goes right after the paragraph before it
    const std::string old_text = "A\n\nB\n\nC";
    const auto comparison = compare(old_text, "A\n\nC");
    EXPECT_EQ(placement(comparison, old_text, 1), (Edit{1, 1, "\n\nB"}));
    EXPECT_FALSE(placement(comparison, old_text, 0));  // same
    EXPECT_FALSE(placement(comparison, old_text, 3));  // past the end
  }
  {  // a removed first block goes to the start with its old separator
    const std::string old_text = "# Title\n\n\nBody";
    const auto comparison = compare(old_text, "Body");
    EXPECT_EQ(placement(comparison, old_text, 0), (Edit{0, 0, "# Title\n\n\n"}));
  }
  {  // into an empty document the block goes alone
    const auto comparison = compare("Only", "");
    EXPECT_EQ(placement(comparison, "Only", 0), (Edit{0, 0, "Only"}));
  }
  {  // a paragraph removed after one that was edited goes back after the edited one
    const std::string old_text = "# T\n\nFirst paragraph here.\n\nSecond one.\n\nThird.";
    const auto comparison = compare(old_text, "# T\n\nFirst paragraph here!\n\nThird.");
    EXPECT_EQ(statuses(comparison),
              (std::vector<Status>{Status::Same, Status::Changed, Status::Removed, Status::Same}));
    EXPECT_EQ(placement(comparison, old_text, 2), (Edit{26, 26, "\n\nSecond one."}));
  }
  {  // new blocks before an edited one are added ahead of it, in order
    const auto comparison =
        compare("A\n\nthe quick brown fox\n\nZ", "A\n\nnew\n\nthe quick brown cat\n\nZ");
    EXPECT_EQ(statuses(comparison),
              (std::vector<Status>{Status::Same, Status::Added, Status::Changed, Status::Same}));
  }
  {  // a changed block replaces its new range; added blocks have nothing to restore
    const std::string old_text = "A\n\nthe quick fox\n\nZ";
    const auto comparison = compare(old_text, "A\n\nthe dog fox\n\nZ\n\nextra");
    ASSERT_EQ(comparison.blocks.size(), 4u);
    EXPECT_EQ(placement(comparison, old_text, 1), (Edit{3, 14, "the quick fox"}));
    EXPECT_FALSE(placement(comparison, old_text, 3));
  }
  {  // the separator comes from the nearest earlier old block, even a removed one
    const std::string old_text = "A\n\nB\n\n\nC\n\nD";
    const auto comparison = compare(old_text, "A\n\nD");
    ASSERT_EQ(comparison.blocks.size(), 4u);
    EXPECT_EQ(placement(comparison, old_text, 2), (Edit{1, 1, "\n\n\nC"}));
  }
}

// About `bytes` bytes of Markdown drawn in a seeded order from one pool of 64 blocks, so
// that two such texts share every block but in no useful order: the hardest case for the
// block search.
std::string generated_markdown(std::size_t bytes, unsigned seed) {
  std::mt19937 random(0);
  std::uniform_int_distribution<int> letter('a', 'z'), length(1, 9), words(5, 40), shape(0, 9);
  std::vector<std::string> pool;
  for (int n = 0; n < 64; ++n) {
    std::string block = shape(random) == 0 ? "## " : shape(random) == 1 ? "- " : "";
    for (int w = words(random); w > 0; --w) {
      for (int l = length(random); l > 0; --l) block.push_back(static_cast<char>(letter(random)));
      block.push_back(' ');
    }
    pool.push_back(block + "\n\n");
  }
  std::mt19937 order(seed);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::string text;
  while (text.size() < bytes) text += pool[pick(order)];
  return text;
}

TEST(HistoryDiff, CharacterBudgetsGiveCoarserRemovedCharacters) {
  const auto fine = compare("abcXdefYghi", "abcYdefXghi");
  ASSERT_EQ(fine.blocks.size(), 1u);
  EXPECT_EQ(fine.blocks[0].removed_chars, (std::vector<Range>{{3, 4}, {7, 8}}));
  using std::chrono::milliseconds;
  for (const Budget budget : {Budget{milliseconds(1000), milliseconds(0), milliseconds(1000)},
                              Budget{milliseconds(1000), milliseconds(200), milliseconds(0)}}) {
    const auto coarse = compare("abcXdefYghi", "abcYdefXghi", budget);
    ASSERT_EQ(coarse.blocks.size(), 1u);
    EXPECT_EQ(coarse.blocks[0].removed_chars, (std::vector<Range>{{3, 8}}));
  }
}

TEST(HistoryDiff, ExhaustedBudgetStillAnswersACoherentComparison) {
  const std::string old_text = generated_markdown(2 << 20, 1);
  const std::string new_text = generated_markdown(2 << 20, 2);
  const auto old_blocks = blocks(old_text), new_blocks = blocks(new_text);
  for (const Budget budget :
       {Budget{std::chrono::milliseconds(0), std::chrono::milliseconds(0)},
        Budget{std::chrono::milliseconds(50), std::chrono::milliseconds(0)}}) {
    const auto comparison = compare(old_text, new_text, budget);
    // Every block of each side appears once, in order, whatever the budget allowed.
    std::size_t old_seen = 0, new_seen = 0;
    for (const auto& block : comparison.blocks) {
      if (block.old_range) {
        ASSERT_LT(old_seen, old_blocks.size());
        EXPECT_EQ((*block.old_range)[0], old_blocks[old_seen++].start);
      }
      if (block.new_range) {
        ASSERT_LT(new_seen, new_blocks.size());
        EXPECT_EQ((*block.new_range)[0], new_blocks[new_seen++].start);
      }
    }
    EXPECT_EQ(old_seen, old_blocks.size());
    EXPECT_EQ(new_seen, new_blocks.size());
    const Summary& s = comparison.summary;
    EXPECT_EQ(s.removed + s.changed + s.added + s.same, comparison.blocks.size());
  }
}

}  // namespace
}  // namespace kimbet::history::diff
