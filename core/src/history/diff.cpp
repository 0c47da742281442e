/*
 * Cuts two Markdown texts into blocks, compares them block by block and turns one old block back
 * into an edit of the current text. Lines are classified one at a time and gathered into pieces;
 * each piece becomes a token, and the difference of the two token lists decides which blocks are
 * equal. Where they differ, blocks are paired and compared again by character. Slicing works on
 * bytes while results are in UTF-16 units, so both positions are carried along. Placement needs
 * the comparison together with the same old text it was made from, because it reads the separators
 * out of that text.
 */
#include "history/diff.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "support/utf8.h"

namespace kimbet::history::diff {
namespace {

namespace utf8 = support::utf8;
using support::diff::Clock;
using support::diff::Kind;

bool continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether the text is nothing but Unicode White_Space (an empty text is).
bool white_only(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte != ' ' && (byte < '\t' || byte > '\r')) return false;
      ++i;
      continue;
    }
    const std::size_t width = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    // A stray continuation byte or a sequence cut off by the end counts as not white before
    // utf8::next gets to read it. U+00A0 (C2 A0) has width 2 and passes.
    if (continuation(text[i]) || i + width > text.size()) return false;
    if (!u_isUWhiteSpace(static_cast<UChar32>(utf8::next(text, i)))) return false;
  }
  return true;
}

std::size_t indentation(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

std::size_t run_of(std::string_view text, char ch) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == ch) ++n;
  return n;
}

struct Line {
  std::string_view text;  // without its "\n"
  std::size_t byte_start = 0;
  std::uint64_t start = 0;  // UTF-16
  std::uint64_t end = 0;
};

// Gives at least one line: an empty text is one empty line, and "a\n" is "a" and an empty one.
// Bytes and UTF-16 units advance side by side: in "é\nb" the second line starts at byte 3 but at
// unit 2.
std::vector<Line> lines(std::string_view text) {
  std::vector<Line> out;
  std::size_t byte = 0;
  std::uint64_t unit = 0;
  while (true) {
    const std::size_t newline = text.find('\n', byte);
    const std::size_t stop = newline == std::string_view::npos ? text.size() : newline;
    const std::string_view slice = text.substr(byte, stop - byte);
    const std::uint64_t length = utf8::utf16_length(slice);
    out.push_back({slice, byte, unit, unit + length});
    if (newline == std::string_view::npos) return out;
    byte = newline + 1;
    unit += length + 1;
  }
}

// Whether `line` closes a fence opened by `run` times `fence`.
bool closes(std::string_view line, char fence, std::size_t run) {
  const std::string_view rest = line.substr(indentation(line));
  // The closing run may be longer than the opening one but not shorter, and only white space may
  // follow: "````" closes "```", "``` c" does not.
  const std::size_t closing = run_of(rest, fence);
  return closing >= run && white_only(rest.substr(closing));
}

// The UTF-16 offset of every character of the text (grouped as support::diff::characters
// groups them), then the text's length.
std::vector<std::uint64_t> character_offsets(std::string_view text) {
  // Indexed by character: "a", U+1F600, "b" give 0, 1, 3, 4. The extra last entry lets a run that
  // reaches the end of the text look up its end.
  std::vector<std::uint64_t> offsets;
  offsets.reserve(text.size() + 1);
  std::uint64_t unit = 0;
  for (std::size_t i = 0; i < text.size();) {
    offsets.push_back(unit);
    const std::size_t start = i++;
    while (i < text.size() && continuation(text[i])) ++i;
    unit += utf8::utf16_length(text.substr(start, i - start));
  }
  offsets.push_back(unit);
  return offsets;
}

// Maps the runs that take characters from the old block to UTF-16 ranges. Turning "abcd" into "ad"
// gives [1, 3); pure insertions are skipped, as the old block loses nothing by them.
std::vector<Range> removed_characters(std::string_view old_block, std::string_view new_block,
                                      Clock::time_point deadline) {
  std::vector<Range> removed;
  const auto runs = support::diff::runs(support::diff::characters(old_block),
                                        support::diff::characters(new_block), deadline);
  if (runs.empty()) return removed;
  const auto offsets = character_offsets(old_block);
  for (const auto& run : runs) {
    if (run.kind != Kind::Delete && run.kind != Kind::Replace) continue;
    const Range range{offsets[run.old_from], offsets[run.old_to]};
    if (!removed.empty() && removed.back()[1] == range[0]) {
      removed.back()[1] = range[1];
    } else {
      removed.push_back(range);
    }
  }
  return removed;
}

// Whether two blocks share at least half of their characters (four times the common
// characters are at least both lengths together), as far as the difference finishes by
// `deadline`.
bool resembles(std::string_view old_block, std::string_view new_block, Clock::time_point deadline) {
  const auto old_characters = support::diff::characters(old_block);
  const auto new_characters = support::diff::characters(new_block);
  std::size_t common = 0;
  for (const auto& run : support::diff::runs(old_characters, new_characters, deadline)) {
    if (run.kind == Kind::Equal) common += run.old_to - run.old_from;
  }
  // Lengths 4 and 12 with all 4 common pass (16 >= 16), 4 and 13 cannot (16 < 17): a block more
  // than three times as long as the other never matches.
  return 4 * common >= old_characters.size() + new_characters.size();
}

Range range_of(const Piece& piece) {
  return {piece.start, piece.end};
}

// The byte offset of a UTF-16 offset: inside a surrogate pair moves past the pair, beyond
// the text is its end.
std::size_t byte_at(std::string_view text, std::uint64_t units) {
  std::size_t i = 0;
  for (std::uint64_t seen = 0; i < text.size() && seen < units;) {
    // A lead byte of 0xF0 or more starts a character of two UTF-16 units; with units = 1 before
    // such a character, seen jumps to 2 and i to byte 4.
    seen += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
    ++i;
    while (i < text.size() && continuation(text[i])) ++i;
  }
  return i;
}

}  // namespace

// Judges the line alone; whether it lies inside a fence is settled by blocks(). The first match
// wins, and blank lines go first, so the later tests see at least one character that is not white.
LineKind line_kind(std::string_view line) {
  using Type = LineKind::Type;
  if (white_only(line)) return {Type::Blank};
  const std::size_t indent = indentation(line);
  const std::string_view rest = line.substr(indent);
  // Fences and headings need an indentation under 4, as in Markdown, where deeper lines can be
  // code; table rows and list items are taken at any depth.
  if (indent < 4) {
    for (const char fence : {'`', '~'}) {
      if (const std::size_t run = run_of(rest, fence); run >= 3) return {Type::Fence, fence, run};
    }
  }
  if (rest.starts_with('|')) return {Type::TableRow};
  if (indent < 4) {
    // "#" alone and "## a" are headings; "#a" and a run of seven are not.
    const std::size_t hashes = run_of(rest, '#');
    if (hashes >= 1 && hashes <= 6 &&
        (hashes == rest.size() || rest[hashes] == ' ' || rest[hashes] == '\t')) {
      return {Type::Heading};
    }
  }
  const LineKind item{Type::ListItem, 0, 0, indent};
  // The space after the marker is required, so "---" and "**a**" are text.
  if (rest.starts_with("- ") || rest.starts_with("* ") || rest.starts_with("+ ")) return item;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits >= 1 && digits <= 9) {
    const std::string_view after = rest.substr(digits);
    if (after.starts_with(". ") || after.starts_with(") ")) return item;
  }
  return {Type::Text};
}

// Classifies all lines first, then walks them: a line that is not blank opens a block, its kind
// decides how far `last` moves, and the walk goes on after it. So each such line lands in exactly
// one block.
std::vector<Piece> blocks(std::string_view text) {
  using Type = LineKind::Type;
  const std::vector<Line> all = lines(text);
  std::vector<LineKind> kinds;
  kinds.reserve(all.size());
  for (const auto& line : all) kinds.push_back(line_kind(line.text));

  std::vector<Piece> pieces;
  for (std::size_t first = 0; first < all.size();) {
    const LineKind kind = kinds[first];
    if (kind.type == Type::Blank) {
      ++first;
      continue;
    }
    std::size_t last = first;
    const auto next_is = [&](auto&& takes) { return last + 1 < all.size() && takes(last + 1); };
    switch (kind.type) {
      case Type::Fence:
        // Without a closing line the fence runs to the end of the text. The lines inside are
        // tested only by closes(), so a "# a" in code opens no heading.
        last = all.size() - 1;
        for (std::size_t i = first + 1; i < all.size(); ++i) {
          if (closes(all[i].text, kind.fence, kind.run)) {
            last = i;
            break;
          }
        }
        break;
      case Type::TableRow:
        while (next_is([&](std::size_t i) { return kinds[i].type == Type::TableRow; })) ++last;
        break;
      case Type::ListItem:
        // Plain text continues an item at any indentation, other kinds only when indented deeper
        // than the item itself: "- a", "  - b", "- c" give two blocks, the first holding "  - b"
        // as well. A blank line ends the item.
        while (next_is([&](std::size_t i) {
          return kinds[i].type == Type::Text ||
                 (kinds[i].type != Type::Blank && indentation(all[i].text) > kind.indent);
        })) {
          ++last;
        }
        break;
      case Type::Text:
        while (next_is([&](std::size_t i) { return kinds[i].type == Type::Text; })) ++last;
        break;
      case Type::Heading:
      case Type::Blank:
        break;
    }
    const std::size_t from = all[first].byte_start;
    const std::size_t to = all[last].byte_start + all[last].text.size();
    pieces.push_back({text.substr(from, to - from), all[first].start, all[last].end});
    first = last + 1;
  }
  return pieces;
}

std::vector<support::diff::Run> characters(std::string_view old_text, std::string_view new_text,
                                           std::chrono::milliseconds budget) {
  const auto deadline = Clock::now() + budget;
  return support::diff::runs(support::diff::characters(old_text),
                             support::diff::characters(new_text), deadline);
}

Comparison compare(std::string_view old_text, std::string_view new_text, const Budget& budget) {
  const std::vector<Piece> old_blocks = blocks(old_text);
  const std::vector<Piece> new_blocks = blocks(new_text);
  const auto deadline = Clock::now() + budget.blocks;
  // One interner serves both texts, so that equal blocks get equal tokens across them.
  support::diff::Interner interner;
  std::vector<std::uint32_t> old_tokens, new_tokens;
  old_tokens.reserve(old_blocks.size());
  new_tokens.reserve(new_blocks.size());
  for (const auto& piece : old_blocks) old_tokens.push_back(interner.token(piece.text));
  for (const auto& piece : new_blocks) new_tokens.push_back(interner.token(piece.text));

  Comparison comparison;
  auto& out = comparison.blocks;
  auto& summary = comparison.summary;
  const auto removed = [&](std::size_t i) {
    out.push_back({Status::Removed,
                   range_of(old_blocks[i]),
                   std::nullopt,
                   std::string(old_blocks[i].text),
                   {}});
    ++summary.removed;
  };
  const auto added = [&](std::size_t j) {
    out.push_back({Status::Added,
                   std::nullopt,
                   range_of(new_blocks[j]),
                   std::string(new_blocks[j].text),
                   {}});
    ++summary.added;
  };
  const auto characters_end = Clock::now() + budget.all_characters;
  // Worked out anew for each pair: by default 200 ms, but with 50 ms left of the shared budget
  // only those 50.
  const auto pair_end = [&] { return std::min(Clock::now() + budget.characters, characters_end); };
  const auto changed = [&](std::size_t i, std::size_t j) {
    const Piece& before = old_blocks[i];
    const Piece& after = new_blocks[j];
    out.push_back({Status::Changed, range_of(before), range_of(after), std::string(before.text),
                   removed_characters(before.text, after.text, pair_end())});
    ++summary.changed;
  };
  const auto runs = support::diff::runs(old_tokens, new_tokens, deadline);
  for (const auto& run : runs) {
    const std::size_t old_count = run.old_to - run.old_from;
    const std::size_t new_count = run.new_to - run.new_from;
    if (run.kind == Kind::Equal) {
      for (std::size_t k = 0; k < old_count; ++k) {
        out.push_back({Status::Same,
                       range_of(old_blocks[run.old_from + k]),
                       range_of(new_blocks[run.new_from + k]),
                       {},
                       {}});
        ++summary.same;
      }
    } else if (run.kind == Kind::Replace && old_count == new_count) {
      // With equal counts the blocks pair by position, without asking whether they resemble each
      // other.
      for (std::size_t k = 0; k < old_count; ++k) changed(run.old_from + k, run.new_from + k);
    } else {
      // Each old block pairs with the next new block that resembles it, in order, so that a
      // block edited beside a removed one stays changed in its place and the removed one goes
      // back after it; the new blocks passed over are added before the pair.
      // Once the characters' budget is spent, the rest is removed and added.
      const auto partner = [&](std::size_t i, std::size_t from) {
        for (std::size_t j = from; j < run.new_to && Clock::now() < characters_end; ++j) {
          if (resembles(old_blocks[i].text, new_blocks[j].text, pair_end())) return j;
        }
        return run.new_to;
      };
      // The first new block not yet given out. It only rises, so each new block of the run appears
      // once and in order. Old A, B against new B' gives A removed, B changed; old A against new
      // X, A' gives X added, A changed. Runs with blocks on one side only also come through here
      // and are removed or added whole.
      std::size_t next = run.new_from;
      for (std::size_t i = run.old_from; i < run.old_to; ++i) {
        const std::size_t j = partner(i, next);
        if (j == run.new_to) {
          removed(i);
          continue;
        }
        for (; next < j; ++next) added(next);
        changed(i, j);
        next = j + 1;
      }
      for (; next < run.new_to; ++next) added(next);
    }
  }
  return comparison;
}

std::optional<std::string_view> separator(std::string_view old_text, std::uint64_t from,
                                          std::uint64_t to) {
  const std::size_t start = byte_at(old_text, from);
  const std::size_t stop = byte_at(old_text, to);
  if (stop < start) return std::nullopt;
  const std::string_view between = old_text.substr(start, stop - start);
  // Other text in between would be copied along with the block, and without a line feed two blocks
  // would end up on one line.
  if (between.find('\n') == std::string_view::npos || !white_only(between)) return std::nullopt;
  return between;
}

std::optional<Edit> placement(const Comparison& comparison, std::string_view old_text,
                              std::size_t index) {
  const auto& all = comparison.blocks;
  if (index >= all.size()) return std::nullopt;
  const Block& block = all[index];
  if (block.status == Status::Changed && block.new_range) {
    return Edit{(*block.new_range)[0], (*block.new_range)[1], block.text};
  }
  if (block.status != Status::Removed || !block.old_range) return std::nullopt;
  const Range old_range = *block.old_range;
  const auto separator_or_breaks = [&](std::uint64_t from, std::uint64_t to) {
    return std::string(separator(old_text, from, to).value_or("\n\n"));
  };

  // After the nearest earlier block the current text still has.
  for (std::size_t i = index; i-- > 0;) {
    const Block& kept = all[i];
    if ((kept.status != Status::Same && kept.status != Status::Changed) || !kept.new_range)
      continue;
    // The kept block gives the place, but the nearest earlier old block gives the gap, even if it
    // was removed itself. With old "A\n\nB\n\nC" and current "A", C goes after A, at 1, with the
    // "\n\n" that stood between B and C: the insert is "\n\nC".
    std::string gap = "\n\n";
    for (std::size_t j = index; j-- > 0;) {
      if (all[j].old_range) {
        gap = separator_or_breaks((*all[j].old_range)[1], old_range[0]);
        break;
      }
    }
    const std::uint64_t at = (*kept.new_range)[1];
    return Edit{at, at, gap + block.text};
  }

  // Else at the start, before whatever the current text has.
  const bool current_has_blocks =
      std::any_of(all.begin(), all.end(), [](const Block& b) { return b.new_range.has_value(); });
  if (!current_has_blocks) return Edit{0, 0, block.text};
  // Here the gap follows the block and comes from the next old block: with "# T" gone from "#
  // T\ntext", the insert at 0 is "# T\n".
  std::string gap = "\n\n";
  for (std::size_t j = index + 1; j < all.size(); ++j) {
    if (all[j].old_range) {
      gap = separator_or_breaks(old_range[1], (*all[j].old_range)[0]);
      break;
    }
  }
  return Edit{0, 0, block.text + gap};
}

}  // namespace kimbet::history::diff
