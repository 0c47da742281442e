#pragma once
// Raised letters of ordinals and abbreviations (1er, 2e, XIXe, Mme, n°) for languages whose
// rules name them: the letters go into Superscript containers so that pages and Word files
// show them raised, while the document keeps what was typed. Indices count the characters
// of a run of inline nodes (Unicode scalar values).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/languages/languages.h"
#include "conversion/model/node.h"

namespace kimbet::conversion::superscript {

// Characters start..end (exclusive) of a run to show raised as `text`.
struct Raise {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;  // UTF-8
  friend bool operator==(const Raise&, const Raise&) = default;
};

// Raises what the tag's `superscripts` rule names in every run of the nodes, in place;
// a language without the rule leaves them as they are. Code, HTML and front matter blocks
// are never entered.
void apply(std::vector<model::Node>& nodes, std::string_view tag);

// What the rule raises in a text, ascending and not overlapping: at a word's start (not
// after a letter or figure, web addresses passed over), a whole abbreviation's letters after
// the first, the letters after a number in figures or well-formed Roman capitals (any
// number for `suffixes`, 1 or I alone for `first`, 2 alone for `second`), and the º or °
// of n° (with a following s) as `numero`.
std::vector<Raise> find(std::u32string_view text, const languages::Superscripts& rule);

// A run's characters: a Text leaf its own, a line break U+000A, the highlight tags and task
// markers nothing, an image and every other leaf one U+FFFC, a container its children's.
std::u32string run_chars(std::span<const model::Node> run);

// The run with each Text leaf cut around the raises that lie wholly inside it, each raise
// becoming a Superscript container of one Text leaf; a raise across a node boundary is
// dropped.
std::vector<model::Node> split_run(std::vector<model::Node> run, std::span<const Raise> raises);

}  // namespace kimbet::conversion::superscript
