/*
 * Builds a unified diff: both texts are split into lines, each line becomes a token, the tokens
 * are matched into runs until a deadline, and the runs are grouped into hunks. Writer gathers the
 * text and counts characters; once it is full, further appends do nothing and the hunk loop ends
 * at its next check. The lines are views into the two arguments, which must stay alive throughout.
 */
#include "conflicts/difference.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <fmt/core.h>

#include "support/diff.h"

namespace kimbet::conflicts {
namespace {

namespace diff = support::diff;

constexpr std::size_t kMostCharacters = 131'072;
constexpr std::size_t kContext = 3;
constexpr auto kTimeBudget = std::chrono::milliseconds(500);

// The lines of a text, each with its line feed (the last one may have none).
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // "a\nb" gives "a\n" and "b", and an empty text gives no lines. As the line feed belongs to
    // the line, "a" and "a\n" count as different.
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    out.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

// The difference's text, stopping for good at the character limit.
class Writer {
 public:
  bool full() const { return truncated_; }

  void append(std::string_view piece) {
    if (truncated_) return;
    std::size_t at = 0;
    for (; at < piece.size(); ++at) {
      // UTF-8 continuation bytes are not counted, so the cut falls before a lead byte and never
      // splits a character. A text of exactly the limit is not marked truncated; one more
      // character is needed for that.
      if ((static_cast<unsigned char>(piece[at]) & 0xC0) == 0x80) continue;
      if (characters_ == kMostCharacters) {
        truncated_ = true;
        break;
      }
      ++characters_;
    }
    text_.append(piece.substr(0, at));
  }

  void line(char mark, std::string_view line) {
    append(std::string_view(&mark, 1));
    append(line);
    if (!line.ends_with('\n')) append("\n\\ No newline at end of file\n");
  }

  Difference take(bool cut_short) && { return Difference{std::move(text_), truncated_, cut_short}; }

 private:
  std::string text_;
  std::size_t characters_ = 0;
  bool truncated_ = false;
};

// "start,count" of one side of a hunk: an empty side names the line before it.
std::string range(std::size_t from, std::size_t to) {
  // Indexes count from 0 and the output from 1: range(4, 7) gives "5,3", while the empty range(4,
  // 4) gives "4,0".
  return fmt::format("{},{}", to > from ? from + 1 : from, to - from);
}

}  // namespace

Difference difference(std::string_view old_text, std::string_view new_text) {
  const std::vector<std::string_view> old_lines = lines(old_text), new_lines = lines(new_text);
  diff::Interner interner;
  std::vector<std::uint32_t> old_tokens, new_tokens;
  for (const std::string_view line : old_lines) old_tokens.push_back(interner.token(line));
  for (const std::string_view line : new_lines) new_tokens.push_back(interner.token(line));
  const diff::Clock::time_point deadline = diff::Clock::now() + kTimeBudget;
  const std::vector<diff::Run> runs = diff::runs(old_tokens, new_tokens, deadline);
  const bool cut_short = diff::Clock::now() >= deadline;

  Writer out;
  std::size_t next = 0;  // the first run not yet written
  while (!out.full()) {
    // A hunk: from the next change, through every change that lies within twice the
    // context of the one before.
    std::size_t first = next;
    while (first < runs.size() && runs[first].kind == diff::Kind::Equal) ++first;
    if (first == runs.size()) break;
    std::size_t last = first;
    // Steps by two because an equal run is followed by a change. Six equal lines between two
    // changes keep them in one hunk; seven split it, leaving one line unshown between the two
    // contexts. An equal run at the very end is never taken in.
    while (last + 2 < runs.size() &&
           runs[last + 1].old_to - runs[last + 1].old_from <= 2 * kContext)
      last += 2;
    const diff::Run& opening = runs[first];
    const diff::Run& closing = runs[last];
    // Fewer lines near the start or end of the text: a change at old index 1 has one line before
    // it. The same counts serve the new side, since the context lines are equal in both texts.
    const std::size_t before = std::min(kContext, opening.old_from);
    const std::size_t after = std::min(kContext, old_lines.size() - closing.old_to);
    // `next` is 0 only before the first hunk, so the header is written once, and not at all for
    // equal texts.
    if (next == 0) out.append("--- disk / HEAD\n+++ Kimbet\n");
    out.append(fmt::format("@@ -{} +{} @@\n",
                           range(opening.old_from - before, closing.old_to + after),
                           range(opening.new_from - before, closing.new_to + after)));
    for (std::size_t i = opening.old_from - before; i < opening.old_from; ++i)
      out.line(' ', old_lines[i]);
    for (std::size_t r = first; r <= last; ++r) {
      const diff::Run& run = runs[r];
      if (run.kind == diff::Kind::Equal) {
        for (std::size_t i = run.old_from; i < run.old_to; ++i) out.line(' ', old_lines[i]);
        continue;
      }
      for (std::size_t i = run.old_from; i < run.old_to; ++i) out.line('-', old_lines[i]);
      for (std::size_t j = run.new_from; j < run.new_to; ++j) out.line('+', new_lines[j]);
    }
    for (std::size_t i = closing.old_to; i < closing.old_to + after; ++i)
      out.line(' ', old_lines[i]);
    next = last + 1;
  }
  return std::move(out).take(cut_short);
}

}  // namespace kimbet::conflicts
