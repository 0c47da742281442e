/*
 * Pins the unified diff that difference() writes for two texts. Fixed cases cover hunk headers,
 * context, the marker for a missing last line feed, equal texts and the cut at the size limit. The
 * last test makes random texts and edits and has the patch program rebuild the new text from the
 * old one, so an independent reader checks the format as well.
 */
#include "conflicts/difference.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "fuzz.h"
#include "outside.h"

namespace kimbet::conflicts {
namespace {

constexpr std::string_view kHeaders = "--- disk / HEAD\n+++ Kimbet\n";

TEST(Difference, WritesHunksWithThreeLinesOfContext) {
  struct Case {
    std::string old_text;
    std::string new_text;
    std::string hunks;  // after the two header lines
  };
  const Case cases[] = {
      {"", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"a\nb", "a\nc",
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
      {"a\nb", "a\nb\n", "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
      {"1\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\nfive\n6\n7\n8\n",
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      // Six equal lines between two changes: one hunk.
      {"a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n",
       "@@ -1,8 +1,8 @@\n-a\n+A\n 1\n 2\n 3\n 4\n 5\n 6\n-b\n+B\n"},
      // Seven: two hunks.
      {"a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n",
       "@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-b\n+B\n"},
      {"a\nb\nc\n", "a\nx\nb\nc\n", "@@ -1,3 +1,4 @@\n a\n+x\n b\n c\n"},
  };
  for (const Case& c : cases) {
    const Difference found = difference(c.old_text, c.new_text);
    EXPECT_EQ(found.text, std::string(kHeaders) + c.hunks) << c.old_text << " -> " << c.new_text;
    EXPECT_FALSE(found.truncated);
  }
}

TEST(Difference, IsEmptyForEqualTexts) {
  for (const std::string text : {"", "a", "a\nb\n", "\n\n"}) {
    const Difference found = difference(text, text);
    EXPECT_EQ(found.text, "");
    EXPECT_FALSE(found.truncated);
  }
}

TEST(Difference, IsCutAtItsLimitInCharacters) {
  std::string added;
  // In the difference each line becomes "+é" and a line feed, three characters, so about 210,000
  // characters meet the limit of 131,072.
  for (int i = 0; i < 70'000; ++i) added += "é\n";  // two characters a line, three bytes
  const Difference found = difference("", added);
  EXPECT_TRUE(found.truncated);
  std::size_t characters = 0;
  // Counts the bytes that do not continue a UTF-8 sequence, so "é" counts once. A limit in bytes
  // would leave fewer characters than expected here.
  for (const char c : found.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 131'072u);
  EXPECT_TRUE(found.text.starts_with(kHeaders));

  // Just within the limit: 131,072 characters in all, not cut.
  const std::string head = std::string(kHeaders) + "@@ -0,0 +1,1 @@\n+";
  // The 1 is the line feed after the x's. The total is then exactly the limit, headers included,
  // and must still pass uncut.
  const std::string line(131'072 - head.size() - 1, 'x');
  const Difference whole = difference("", line + "\n");
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.text, head + line + "\n");
}

// A text of `lines` random short lines from a small alphabet, so that lines repeat.
std::string random_text(std::mt19937& random, int lines) {
  std::string text;
  // One to three copies of a, b or c give only nine different lines, so longer texts must repeat
  // some.
  for (int i = 0; i < lines; ++i) text += std::string(1 + random() % 3, "abc"[random() % 3]) + "\n";
  if (!text.empty() && random() % 3 == 0) text.pop_back();  // a last line without LF
  return text;
}

// Random edits: deleted, inserted and changed lines, and the last line feed.
std::string edited(std::mt19937& random, const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // Without a further line feed, find returns npos and min turns it into the last byte. For
    // "a\nbb" the second round starts at 2, ends at 3 and keeps "bb" without a line feed.
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  // Zero to five edits. With none, the texts can be equal and the difference empty.
  for (int edits = random() % 6; edits > 0; --edits) {
    const std::size_t at = lines.empty() ? 0 : random() % lines.size();
    switch (random() % 3) {
      case 0:
        if (!lines.empty()) lines.erase(lines.begin() + static_cast<long>(at));
        break;
      case 1:
        // The new line goes before an existing one, so a last line without a line feed stays last.
        lines.insert(lines.begin() + static_cast<long>(at), std::string("new\n"));
        break;
      default:
        if (!lines.empty()) lines[at] = "changed\n";
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line;
  if (random() % 4 == 0 && !out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(Difference, PatchTurnsTheOldTextIntoTheNew) {
  kimbet::testing::Scratch scratch;
  // The fixed seed repeats the same generator sequence on each run, so a failing round can be
  // reproduced.
  std::mt19937 random(21);
  for (std::size_t round = 0; round < kimbet::testing::fuzz_iterations(60); ++round) {
    const std::string old_text = random_text(random, static_cast<int>(random() % 40));
    const std::string new_text = edited(random, old_text);
    const Difference found = difference(old_text, new_text);
    if (found.text.empty()) {  // patch takes no empty difference
      EXPECT_EQ(old_text, new_text);
      continue;
    }
    kimbet::testing::put(scratch / "old", old_text);
    kimbet::testing::put(scratch / "diff", found.text);
    // The result goes to a separate file, and a patch that does not apply fails the test through
    // its exit status.
    kimbet::testing::outside(scratch.root(), "patch -s -o new old diff");
    EXPECT_EQ(kimbet::testing::take(scratch / "new"), new_text) << "old:\n"
                                                                << old_text << "\ndiff:\n"
                                                                << found.text;
    // Otherwise a later round whose patch wrote nothing could read this result.
    std::filesystem::remove(scratch / "new");
  }
}

}  // namespace
}  // namespace kimbet::conflicts
