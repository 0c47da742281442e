#pragma once
// Internal to the parser: inline content (emphasis, links, code spans, raw HTML, math and
// the other inline extensions) of one paragraph, heading or table cell, read with a
// delimiter stack and a bracket stack as CommonMark's appendix describes, and written as
// events.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/event_list.h"
#include "markdown/labels.h"
#include "markdown/scanners.h"
#include "markdown/storage.h"
#include "markdown/syntax.h"

namespace kimbet::markdown::detail {

// Inline content is read from a buffer that joins the lines of a block with "\n". A piece
// says where a stretch of the buffer comes from: buffer offset `buffer` is source offset
// `source`, and so on up to the next piece. A piece ends with the "\n" that joins it to
// the next line, which maps to the start of that line's line ending.
struct Piece {
  std::size_t buffer;
  std::size_t source;
};

struct InlineScratch;

class InlineParser {
 public:
  // `scratch` holds the parser's working lists; it may be reused by later parsers.
  InlineParser(const Options& options, Storage& storage, const std::vector<Definition>& definitions,
               DefinitionIndex& index, InlineScratch& scratch);

  // Reads buffer[begin, end) and appends its events to `out`. `pieces` map the buffer to
  // the source, in ascending order, the first at buffer offset 0.
  void parse(std::string_view buffer, std::size_t begin, std::size_t end,
             std::span<const Piece> pieces, EventList& out);

  // The source range of buffer[begin, end).
  Range source_range(std::size_t begin, std::size_t end) const;
  // The text of buffer[begin, end) as a stable view: into the source where it lies there
  // unchanged, else a copy.
  std::string_view stable_text(std::size_t begin, std::size_t end);
  // Sets the buffer and pieces that source_range and stable_text read, for callers that
  // map a buffer without parsing it.
  void use_buffer(std::string_view buffer, std::span<const Piece> pieces);

  // The steps taken so far: one per token read, per delimiter, bracket and node visited
  // and per byte a search for a closer passes.
  std::uint64_t steps() const { return steps_; }

 private:
  static constexpr std::uint32_t kNil = UINT32_MAX;

  enum class Kind : std::uint8_t {
    Root,
    Text,
    Code,
    InlineMath,
    DisplayMath,
    Html,
    SoftBreak,
    HardBreak,
    FootnoteReference,
    Emphasis,
    Strong,
    Strikethrough,
    Superscript,
    Subscript,
    Link,
    Image,
  };

  // A text: a stretch of the buffer, or bytes already made stable.
  struct Str {
    std::size_t begin = 0, end = 0;  // a literal: buffer[begin, end); owned: [0, length)
    const char* data = nullptr;      // the owned bytes

    bool owned() const { return data != nullptr; }
    std::string_view bytes() const { return {data, end - begin}; }
    static Str literal(std::size_t b, std::size_t e) {
      Str s;
      s.begin = b;
      s.end = e;
      return s;
    }
    static Str own(std::string_view bytes) {
      Str s;
      s.end = bytes.size();
      s.data = bytes.empty() ? "" : bytes.data();
      return s;
    }
  };

  struct Node {
    Node() = default;
    // A node covering buffer[b, e), its text that stretch.
    Node(Kind k, std::size_t b, std::size_t e)
        : kind(k), begin(b), end(e), text(Str::literal(b, e)) {}

    Kind kind = Kind::Text;
    bool escaped = false;  // a Text starting at a backslash-escaped character
    bool has_pothole = false;
    LinkType link_type = LinkType::Inline;
    std::uint32_t next = kNil, prev = kNil, first = kNil, last = kNil;
    std::uint32_t link = kNil;       // Link, Image: index into links_
    std::size_t begin = 0, end = 0;  // the buffer range of the whole construct
    Str text;                        // content, label or destination
  };

  struct LinkData {
    Str title;
    Str reference;
  };

  struct Delimiter {
    std::uint32_t node;
    std::uint32_t prev, next;
    std::size_t position;  // start of the run in the buffer
    std::uint32_t length;  // length of the run as written
    char c;
    bool can_open, can_close;
  };

  struct Bracket {
    std::uint32_t node;        // the "[" or "![" text
    std::uint32_t prev_delim;  // the delimiter on top when the bracket opened
    std::size_t position;      // just after "["
    bool image, active, bracket_after;
  };

  // Parsing.
  void text_run();
  void newline();
  void backslash();
  void code_span();
  void delimiter_run(char c);
  void open_bracket(bool image);
  void close_bracket();
  void angle_bracket();
  void ampersand();
  void math();
  void period();
  void hyphens();
  bool wiki_link(bool image);

  // The tree.
  std::uint32_t add(Node node);
  std::uint32_t add_literal(std::size_t begin, std::size_t end);
  std::uint32_t add_owned(std::string_view bytes, std::size_t begin, std::size_t end);
  void unlink(std::uint32_t owner, std::uint32_t node);
  void append_child(std::uint32_t owner, std::uint32_t child);
  Str owned_or_literal(std::size_t begin, std::size_t end);
  Str unescaped(std::size_t begin, std::size_t end);

  // Delimiters.
  void push_delimiter(std::uint32_t node, char c, std::size_t length, bool can_open,
                      bool can_close);
  void remove_delimiter(std::uint32_t index);
  void process_emphasis(std::uint32_t owner, std::uint32_t bottom);
  std::uint32_t insert_container(std::uint32_t owner, std::uint32_t opener, std::uint32_t closer,
                                 Kind kind, std::size_t use);
  bool match_reference(std::string_view label, std::uint32_t* definition);

  // Writing events.
  void emit(EventList& out);
  void emit_text(const Node& first, std::size_t end, EventList& out);
  std::string_view resolve(const Str& str);
  std::size_t piece_of(std::size_t at) const;
  std::size_t source_of(std::size_t at) const;

  const Options& options_;
  Storage& storage_;
  const std::vector<Definition>& definitions_;
  DefinitionIndex& index_;
  std::string_view source_;
  bool special_[256] = {};

  // The run being read.
  std::string_view text_;  // the buffer up to the end of the run
  std::size_t pos_ = 0;
  std::span<const Piece> pieces_;
  mutable std::size_t piece_hint_ = 0;  // the piece piece_of found last
  std::vector<Node>& nodes_;            // nodes_[0] is the root
  std::vector<LinkData>& links_;
  std::vector<Delimiter>& delimiters_;
  std::uint32_t last_delim_ = kNil;
  std::vector<Bracket>& brackets_;
  scan::HtmlMemo html_memo_;
  std::vector<std::size_t>& backticks_;  // last run of each length, see code_span
  std::vector<std::uint32_t>& backticks_seen_;
  bool backticks_scanned_ = false;
  std::size_t no_math_end_after_ = scan::kNoMatch;
  std::size_t no_display_math_end_after_ = scan::kNoMatch;
  std::string& scratch_;
  std::vector<std::uint32_t>& stack_;
  std::vector<std::size_t>& open_events_;
  std::uint64_t steps_ = 0;

  friend struct InlineScratch;
};

struct InlineScratch {
  std::vector<InlineParser::Node> nodes;
  std::vector<InlineParser::LinkData> links;
  std::vector<InlineParser::Delimiter> delimiters;
  std::vector<InlineParser::Bracket> brackets;
  std::vector<std::size_t> backticks;
  std::vector<std::uint32_t> backticks_seen;
  std::string text;
  std::vector<std::uint32_t> stack;
  std::vector<std::size_t> open_events;

  // Bytes held by the lists.
  std::size_t capacity() const;
};

}  // namespace kimbet::markdown::detail
