#pragma once
// The Markdown parser: CommonMark 0.31.2 with the extensions of `Options`, read in one
// pass with explicit stacks (no recursion that grows with the nesting of the input) and in
// time linear in the input. Every text accepts: parsing never fails.

#include <memory>
#include <string_view>
#include <vector>

#include "markdown/event_list.h"
#include "markdown/syntax.h"

namespace kimbet::markdown {

namespace detail {
struct Storage;
}

// The result of one parse. It keeps its own copy of the source; every view in its events
// and definitions points into that copy or into storage it owns, so they stay valid for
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
  friend Parsed parse(std::string_view source, const Options& options);
  std::unique_ptr<detail::Storage> storage_;
};

Parsed parse(std::string_view source, const Options& options);

}  // namespace kimbet::markdown
