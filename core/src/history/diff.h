#pragma once
// Comparing a version of a document with its current text, block by block: which Markdown
// blocks stayed the same, which are gone, which changed (and which characters of the old
// block they lost) and which are new, and where one old block goes back into the current
// text. Pure text work: no storage and no state between calls.
//
// Offsets are UTF-16 code units from the start of the text they belong to: the version's
// text for old ranges, the current text for new ranges.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/diff.h"

namespace kimbet::history::diff {

// What a line is to the block cutter. `fence` and `run` are set for fences (the fence
// character and the length of its run), `indent` for list items (leading spaces and tabs,
// in bytes).
struct LineKind {
  enum class Type { Blank, Fence, TableRow, Heading, ListItem, Text };
  Type type = Type::Text;
  char fence = 0;
  std::size_t run = 0;
  std::size_t indent = 0;

  bool operator==(const LineKind&) const = default;
};

// The kind of one line (without its "\n").
LineKind line_kind(std::string_view line);

// One block of a text: from the start of its first line to the end of its last line
// (inner line breaks and blank lines included, the final "\n" not), and where that lies.
struct Piece {
  std::string_view text;  // a slice of the text that was cut
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The blocks of a text in order: fenced code, tables, headings, list items with their
// continuation lines, paragraphs. Blank lines between blocks belong to none.
std::vector<Piece> blocks(std::string_view text);

using Range = std::array<std::uint64_t, 2>;  // [from, to)

enum class Status { Same, Removed, Changed, Added };

struct Block {
  Status status = Status::Same;
  std::optional<Range> old_range;  // absent for added blocks
  std::optional<Range> new_range;  // absent for removed blocks
  // The version's block text for removed and changed blocks, the current one for added
  // blocks, empty for same blocks.
  std::string text;
  // For changed blocks: the stretches of the old block text the current block no longer
  // has, from the block's start, ascending, touching stretches merged.
  std::vector<Range> removed_chars;

  bool operator==(const Block&) const = default;
};

struct Summary {
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
  std::uint64_t added = 0;
  std::uint64_t same = 0;

  bool operator==(const Summary&) const = default;
};

struct Comparison {
  std::vector<Block> blocks;
  Summary summary;
};

// The time budgets of a comparison: the block level as a whole, each changed pair's
// character level, and the character level of all pairs together (so that many long
// unrelated pairs cannot hold a request for many seconds). A budget that runs out gives a
// coarser comparison, never an error.
struct Budget {
  std::chrono::milliseconds blocks{1000};
  std::chrono::milliseconds characters{200};
  std::chrono::milliseconds all_characters{1000};
};

// Compares the version's text (old) with the current text (new). Never fails.
Comparison compare(std::string_view old_text, std::string_view new_text, const Budget& budget = {});

// The character difference of two texts (one token per character), within `budget`;
// recording counts its added and removed characters with it.
std::vector<support::diff::Run> characters(std::string_view old_text, std::string_view new_text,
                                           std::chrono::milliseconds budget = Budget{}.characters);

// The old text between two UTF-16 offsets when it is usable between two blocks: it holds a
// "\n" and nothing but white space. An offset inside a surrogate pair moves past the pair,
// one beyond the text counts as its end; `to` before `from` gives none.
std::optional<std::string_view> separator(std::string_view old_text, std::uint64_t from,
                                          std::uint64_t to);

// An edit of the current text: replace [from, to) (from == to: insert) by `insert`.
struct Edit {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::string insert;

  bool operator==(const Edit&) const = default;
};

// Where the block at `index` of a comparison made from `old_text` goes back into the
// current text: a changed block replaces its new range; a removed block is inserted after
// the nearest earlier block the current text still has (or at the start), with the
// separator it had. None for same and added blocks and for an index past the end.
std::optional<Edit> placement(const Comparison& comparison, std::string_view old_text,
                              std::size_t index);

}  // namespace kimbet::history::diff
