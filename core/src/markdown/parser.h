#pragma once
// The Markdown parser: CommonMark 0.31.2 with the extensions of `Options`, read in one
// pass with explicit stacks (no recursion that grows with the nesting of the input) and in
// time linear in the input. Every text accepts: parsing never fails.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "markdown/event_list.h"
#include "markdown/syntax.h"

namespace kimbet::markdown {

namespace detail {
struct Storage;
struct Runner;
}  // namespace detail

// The result of one parse. Every view in its events and definitions points into the
// source (its own copy of it, from parse) or into storage it owns, so they stay valid for
// as long as the Parsed value lives (moving it keeps them valid).
class Parsed {
 public:
  Parsed();
  Parsed(Parsed&&) noexcept;
  Parsed& operator=(Parsed&&) noexcept;
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  ~Parsed();

  // The source text that the ranges index.
  std::string_view source() const;

  // Events in document order. Tight list items hold inline content directly, loose ones
  // paragraphs; footnote definitions stand where they are written; a backslash escape
  // starts a new Text event at the escaped character; an HTML block gives one Html event
  // per source line, its line ending included; a code block gives one Text per line, each
  // ending with a line ending.
  EventList events;
  // The link reference definitions in force: the first one of each label, in source order.
  std::vector<Definition> definitions;

 private:
  friend struct detail::Runner;
  std::unique_ptr<detail::Storage> storage_;
};

// The events of the source; the result keeps a copy of it.
Parsed parse(std::string_view source, const Options& options);

// The same events without the copy: they point into `source` itself, which the caller
// keeps alive and unchanged for as long as the result lives.
Parsed parse_view(std::string_view source, const Options& options);

// The events of the headings alone, as parse_view gives them (each heading's Start, its
// contents and its End, in document order), without the inline reading of other blocks.
Parsed parse_headings(std::string_view source, const Options& options);

// The parser's steps on this thread so far: one per line, per open block a line continues
// or a block start is tried in, per block written, per inline token, and per delimiter,
// bracket, node or byte that a search visits. The work of a parse grows with it, so tests
// can tell linear parsing from worse without a clock.
std::uint64_t steps();

}  // namespace kimbet::markdown
