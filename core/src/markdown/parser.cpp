/*
 * Turns Markdown into a flat list of events in two passes. BlockParser::run feeds the source line
 * by line to process_line, which grows a tree of blocks and records the source ranges of their
 * text; emit then walks that tree and writes events, passing paragraph, heading and cell text to
 * the InlineParser. The order matters: link reference definitions are gathered in the first pass,
 * so inline text can refer to ones further down. Both passes share working lists kept by the
 * thread, which Runner::run hands to the parser and drops when they have grown too large.
 */
#include "markdown/parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "markdown/inlines.h"
#include "markdown/scanners.h"
#include "markdown/storage.h"

namespace kimbet::markdown {

Options Options::all() {
  Options o;
  o.tables = o.footnotes = o.strikethrough = o.tasklists = true;
  o.yaml_metadata = o.pluses_metadata = o.math = o.alerts = true;
  o.smart_punctuation = o.heading_attributes = o.definition_lists = true;
  o.superscript = o.subscript = o.wiki_links = true;
  return o;
}

Parsed::Parsed() = default;
Parsed::Parsed(Parsed&&) noexcept = default;
Parsed& Parsed::operator=(Parsed&&) noexcept = default;
Parsed::~Parsed() = default;

// A Parsed built by default or moved from has no storage and answers an empty view.
std::string_view Parsed::source() const {
  return storage_ ? storage_->source_text() : std::string_view();
}

namespace detail {
namespace {

using scan::is_space_or_tab;

constexpr std::uint32_t kNil = UINT32_MAX;
// Counted in columns, not bytes: a tab reaches to the next multiple of four.
constexpr std::size_t kCodeIndent = 4;

enum class BlockType : std::uint8_t {
  Document,
  BlockQuote,
  List,
  Item,
  FootnoteDefinition,
  DefinitionList,
  DefinitionTitle,
  DefinitionDetails,
  Paragraph,
  Heading,
  ThematicBreak,
  CodeBlock,
  HtmlBlock,
  Table,
  Metadata,
};

// One line of a leaf block's content: source[begin, end), preceded by `pad` spaces that
// stand for the rest of a tab partly taken by the container's indentation; `next` is the
// start of the following line.
struct Line {
  std::size_t begin;
  std::size_t end;
  std::size_t next;
  std::uint32_t pad;
};

// Blocks name one another by index into blocks_, because that vector moves its elements when it
// grows. For the same reason a Block reference must be fetched again after add_child or
// emplace_back.
struct Block {
  explicit Block(BlockType t) : type(t) {}

  BlockType type;
  bool open = true;
  bool last_line_blank = false;
  bool ends_with_blank = false;
  bool tight = true;           // List, DefinitionList
  bool fenced = false;         // CodeBlock
  bool ordered = false;        // List
  std::uint8_t level = 0;      // Heading
  std::uint8_t html_kind = 0;  // HtmlBlock
  Alert alert = Alert::None;   // BlockQuote
  MetadataKind metadata = MetadataKind::Yaml;
  char marker = 0;  // List: bullet or delimiter; CodeBlock: fence character
  std::uint32_t parent = kNil, first_child = kNil, last_child = kNil, next = kNil, prev = kNil;
  std::size_t begin = 0, end = 0;
  // A block's lines are consecutive entries of lines_, which works because one leaf at a time
  // takes lines. Definitions are cut off the front by moving first_line on, trailing lines by
  // lowering line_count.
  std::uint32_t first_line = 0, line_count = 0;
  std::uint32_t start_line = 0;
  std::uint32_t attributes = kNil;  // Heading: index into heading_attributes_
  // What one type of block alone has shares its room with the others': deep nesting makes
  // a block per input byte, so each byte here is a byte of working memory per input byte.
  union {
    // Which member may be read follows from type; a paragraph that becomes a table gets its cells
    // written at that moment.
    std::uint64_t start = 0;  // List
    struct {
      std::uint32_t marker_offset, padding;
    } item;  // Item, DefinitionDetails
    struct {
      std::uint32_t length, offset;
    } fence;  // CodeBlock
    struct {
      std::uint32_t begin, count;
    } cells;  // Table: its alignments in storage
  };
  std::size_t info_begin = 0, info_end = 0;  // CodeBlock info; FootnoteDefinition label
};

// Classes and attributes are kept as a start and a count, not as spans, since their lists in
// storage still grow while later headings are read. start_event makes the spans when the block
// pass is over.
struct HeadingAttributes {
  std::optional<std::string_view> id;
  std::uint32_t class_begin = 0, class_count = 0;
  std::uint32_t attribute_begin = 0, attribute_count = 0;
};

// LineDone means that the line was a closing fence and is used up, so process_line stops there.
enum class Continuation { Matched, Failed, LineDone };
// After a Container the rest of the line is searched for further starts; after a Leaf the search
// ends.
enum class Start { None, Container, Leaf };

// The blocks whose children are blocks.
bool holds_blocks(BlockType t) {
  return t == BlockType::Document || t == BlockType::BlockQuote || t == BlockType::List ||
         t == BlockType::Item || t == BlockType::FootnoteDefinition ||
         t == BlockType::DefinitionList || t == BlockType::DefinitionDetails;
}

// These blocks continue by indentation rather than by a repeated marker, and they end at a blank
// line while they have no child yet.
bool is_item_like(BlockType t) {
  return t == BlockType::Item || t == BlockType::FootnoteDefinition ||
         t == BlockType::DefinitionDetails;
}

// The working lists of the block parser. Each thread keeps one and its parses reuse it, so
// that a parse touches fresh memory only when it needs more than the thread's earlier ones.
struct Scratch {
  std::vector<Block> blocks;
  std::vector<Line> lines;
  std::vector<HeadingAttributes> headings;
  std::vector<std::uint32_t> open, blank_stops, item_depths;
  std::vector<std::size_t> starts;
  std::string buffer;
  std::vector<Piece> pieces;
  InlineScratch inlines;
  DefinitionIndex labels;

  // buffer and pieces are left out: the code that fills them clears them first.
  void clear() {
    blocks.clear();
    lines.clear();
    headings.clear();
    open.clear();
    blank_stops.clear();
    item_depths.clear();
    starts.clear();
    labels.clear();
  }
  std::size_t capacity() const {
    return blocks.capacity() * sizeof(Block) + lines.capacity() * sizeof(Line) +
           headings.capacity() * sizeof(HeadingAttributes) +
           (open.capacity() + blank_stops.capacity() + item_depths.capacity()) *
               sizeof(std::uint32_t) +
           starts.capacity() * sizeof(std::size_t) + buffer.capacity() +
           pieces.capacity() * sizeof(Piece) + inlines.capacity() + labels.capacity();
  }
};

class BlockParser {
 public:
  BlockParser(Storage& storage, const Options& options, std::vector<Definition>& definitions,
              Scratch& scratch)
      : storage_(storage),
        options_(options),
        src_(storage.source_text()),
        definitions_(definitions),
        index_(scratch.labels),
        inlines_(options, storage, definitions, scratch.labels, scratch.inlines),
        blocks_(scratch.blocks),
        lines_(scratch.lines),
        heading_attributes_(scratch.headings),
        open_(scratch.open),
        blank_stops_(scratch.blank_stops),
        item_depths_(scratch.item_depths),
        starts_(scratch.starts),
        buffer_(scratch.buffer),
        pieces_(scratch.pieces) {
    // The lists still hold the last parse of this thread. The document then takes index 0 in
    // blocks_ and depth 0 in open_, which run, emit and the depth arithmetic count on.
    scratch.clear();
    blocks_.emplace_back(BlockType::Document);
    blocks_[0].end = src_.size();
    open_.push_back(0);
  }

  void run();
  // With `headings_only`, the events of headings alone.
  void emit(EventList& out, bool headings_only);
  // One per line, per open block a line continues or a start is tried in, per block closed
  // and written, and the inline parser's steps.
  std::uint64_t steps() const { return steps_ + inlines_.steps(); }

 private:
  // Lines.
  void process_line();
  // Past the end of the line this answers a line feed, which is no marker, digit, space or tab, so
  // tests of a single character need no bounds check.
  char peek(std::size_t at) const { return at < line_end_ ? src_[at] : '\n'; }
  void find_next_nonspace();
  void advance_offset(std::size_t count, bool columns);
  void advance_next_nonspace();
  bool read_metadata();

  // Blocks.
  Continuation continue_block(std::uint32_t index);
  Start try_starts(std::uint32_t& container);
  bool list_marker(std::uint32_t container, std::uint32_t* made);
  bool table_start(std::uint32_t paragraph);
  bool definition_start(std::uint32_t container, std::uint32_t* made);
  std::size_t marker_padding(std::size_t marker_length);
  std::uint32_t add_child(BlockType type, std::size_t begin);
  void link_child(std::uint32_t parent, std::uint32_t child);
  void unlink(std::uint32_t index);
  void close_top();
  void close_unmatched();
  void finalize(std::uint32_t index);
  void add_line(std::uint32_t index);
  bool resolve_definitions(std::uint32_t paragraph);
  std::size_t parse_definition(std::size_t at);
  std::string_view definition_text(std::size_t begin, std::size_t end);
  std::size_t heading_attributes(std::size_t begin, std::size_t end, std::uint32_t* index);
  void note_blank_lines(std::uint32_t container);

  // Events.
  void build_buffer(const Block& block);
  void emit_inlines(std::size_t begin, EventList& out);
  void emit_paragraph(std::uint32_t index, EventList& out);
  void emit_lines(const Block& block, EventKind kind, EventList& out);
  void emit_table(const Block& block, EventList& out);
  void emit_row(const Line& line, std::size_t columns, EventList& out);
  Event start_event(const Block& block);
  std::vector<std::pair<std::size_t, std::size_t>> split_row(std::size_t begin,
                                                             std::size_t end) const;

  Storage& storage_;
  const Options& options_;
  std::string_view src_;
  std::vector<Definition>& definitions_;
  DefinitionIndex& index_;
  InlineParser inlines_;

  std::vector<Block>& blocks_;
  std::vector<Line>& lines_;
  std::vector<HeadingAttributes>& heading_attributes_;
  std::vector<std::uint32_t>& open_;  // the chain of open blocks, the document first
  // Depths (in open_) of the open blocks that a blank line does not continue, and of the
  // open item-like blocks: a blank line then needs no walk through deep nesting.
  std::vector<std::uint32_t>& blank_stops_;
  std::vector<std::uint32_t>& item_depths_;
  std::vector<std::size_t>& starts_;  // emit: where the open containers' starts stand
  std::uint32_t maybe_blank_ = kNil;  // the one open block whose last line may be blank

  // The line being read.
  std::size_t line_begin_ = 0, line_end_ = 0, next_line_ = 0;
  std::uint32_t line_number_ = 0;
  // The byte and the column reached in the line. They part ways at tabs: while a tab is taken in
  // part, offset_ stays on it and column_ moves.
  std::size_t offset_ = 0, column_ = 0;
  bool partially_consumed_tab_ = false;
  std::size_t next_nonspace_ = 0, next_nonspace_column_ = 0, indent_ = 0;
  bool next_nonspace_known_ = false;
  bool blank_ = false, indented_ = false;
  // How many entries of open_, the document included, the line continues.
  std::size_t matched_depth_ = 1;
  // False while blocks beyond matched_depth_ are still open, waiting to see whether the line is
  // lazy paragraph text.
  bool all_closed_ = true;
  bool line_consumed_ = false;
  std::size_t thematic_break_fails_before_ = 0;
  std::uint64_t steps_ = 0;

  // Inline buffers.
  std::string& buffer_;
  std::string unescaped_;  // a definition's destination or title, resolved
  std::vector<Piece>& pieces_;
  std::string_view view_;
};

// ---------------------------------------------------------------------------------------
// Lines

void BlockParser::run() {
  const std::size_t n = src_.size();
  std::size_t p = 0;
  if ((options_.yaml_metadata || options_.pluses_metadata) && read_metadata()) p = next_line_;
  while (p < n) {
    std::size_t e = p;
    while (e < n && src_[e] != '\n' && src_[e] != '\r') ++e;
    std::size_t next = e;
    if (next < n) next += (src_[next] == '\r' && next + 1 < n && src_[next + 1] == '\n') ? 2 : 1;
    line_begin_ = p;
    line_end_ = e;
    next_line_ = next;
    process_line();
    ++line_number_;
    p = next;
  }
  while (open_.size() > 1) close_top();
  // The document is closed last, because finalize reads flags that the closing of the inner blocks
  // has settled.
  finalize(0);
}

// Front matter: a first line "---" (or "+++") and a closing line "---" or "..." (or
// "+++"), with content between them that does not begin with a blank line.
bool BlockParser::read_metadata() {
  auto line_at = [&](std::size_t p, std::size_t* end, std::size_t* next) {
    std::size_t e = p;
    while (e < src_.size() && src_[e] != '\n' && src_[e] != '\r') ++e;
    *end = e;
    std::size_t x = e;
    if (x < src_.size())
      x += (src_[x] == '\r' && x + 1 < src_.size() && src_[x + 1] == '\n') ? 2 : 1;
    *next = x;
  };
  auto trimmed = [&](std::size_t b, std::size_t e) {
    while (e > b && is_space_or_tab(src_[e - 1])) --e;
    return src_.substr(b, e - b);
  };
  std::size_t end, next;
  line_at(0, &end, &next);
  std::string_view first = trimmed(0, end);
  MetadataKind kind;
  // Trailing spaces are dropped but leading ones are not, so an indented marker opens no front
  // matter.
  if (first == "---" && options_.yaml_metadata) {
    kind = MetadataKind::Yaml;
  } else if (first == "+++" && options_.pluses_metadata) {
    kind = MetadataKind::Pluses;
  } else {
    return false;
  }
  if (next >= src_.size()) return false;
  std::size_t content = next;
  std::size_t p = next;
  std::uint32_t lines = 0;
  while (p < src_.size()) {
    line_at(p, &end, &next);
    std::string_view line = trimmed(p, end);
    // Nothing is stored before the closing line is found, so giving up here or at the end leaves
    // the text to the ordinary rules, where a first "---" is a thematic break.
    if (lines == 0 && line.empty()) return false;
    bool closes = kind == MetadataKind::Yaml ? (line == "---" || line == "...") : line == "+++";
    if (closes) {
      // Stored and linked closed, without passing through open_, so no later line can reach it.
      auto index = static_cast<std::uint32_t>(blocks_.size());
      Block& block = blocks_.emplace_back(BlockType::Metadata);
      block.open = false;
      block.metadata = kind;
      block.end = next;
      block.first_line = static_cast<std::uint32_t>(lines_.size());
      block.line_count = lines > 0 ? 1 : 0;
      if (lines > 0) lines_.push_back(Line{content, p, p, 0});  // the content, whole
      link_child(0, index);
      next_line_ = next;
      // The front matter's lines are counted, so that line numbers stay those of the file.
      std::size_t count = 0;
      // A carriage return with its line feed counts once, at the line feed. For the three lines
      // "---", "a: 1" and "---" the count is 3, and the next line is number 3 counted from zero.
      for (std::size_t i = 0; i < next; ++i) {
        if (src_[i] == '\n' || (src_[i] == '\r' && (i + 1 >= next || src_[i + 1] != '\n'))) ++count;
      }
      line_number_ = static_cast<std::uint32_t>(count);
      return true;
    }
    ++lines;
    p = next;
  }
  return false;
}

void BlockParser::find_next_nonspace() {
  // Within one run of white space the next non-space character stays the same, however
  // far containers have read into the run.
  if (!next_nonspace_known_ || offset_ > next_nonspace_) {
    // Starting from column_ keeps a partly taken tab right: with offset_ on the tab and column_ at
    // 2, it still adds 2 columns.
    std::size_t i = offset_;
    std::size_t cols = column_;
    while (i < line_end_) {
      char c = src_[i];
      if (c == ' ') {
        ++i, ++cols;
      } else if (c == '\t') {
        ++i, cols += 4 - cols % 4;
      } else {
        break;
      }
    }
    next_nonspace_ = i;
    next_nonspace_column_ = cols;
    next_nonspace_known_ = true;
  }
  // Measured from where the containers have read to, so the cached position gives a new indent
  // after a container has advanced.
  indent_ = next_nonspace_column_ - column_;
  indented_ = indent_ >= kCodeIndent;
  blank_ = next_nonspace_ >= line_end_;
}

// Moves on by bytes or, with columns set, by columns, and stops at the end of the line. A tab
// wider than the columns left is taken in part: just after a ">" at column 0, a tab spans columns
// 1 to 3, and taking one column moves column_ to 2 while offset_ stays on the tab.
void BlockParser::advance_offset(std::size_t count, bool columns) {
  while (count > 0 && offset_ < line_end_) {
    if (src_[offset_] == '\t') {
      std::size_t to_tab = 4 - column_ % 4;
      if (columns) {
        partially_consumed_tab_ = to_tab > count;
        std::size_t step = std::min(to_tab, count);
        column_ += step;
        if (!partially_consumed_tab_) ++offset_;
        count -= step;
      } else {
        partially_consumed_tab_ = false;
        column_ += to_tab;
        ++offset_;
        --count;
      }
    } else {
      partially_consumed_tab_ = false;
      ++offset_;
      ++column_;
      --count;
    }
  }
}

void BlockParser::advance_next_nonspace() {
  offset_ = next_nonspace_;
  column_ = next_nonspace_column_;
  partially_consumed_tab_ = false;
}

// Finds how deep in open_ the line continues, tries block starts below that depth, then gives the
// remaining text to the container it ended up with. Blocks that the line does not continue are
// left open at first: a start closes them through close_unmatched, but if no start is found, a
// paragraph among them may still take the line.
void BlockParser::process_line() {
  ++steps_;
  offset_ = line_begin_;
  column_ = 0;
  partially_consumed_tab_ = false;
  next_nonspace_known_ = false;
  line_consumed_ = false;
  thematic_break_fails_before_ = 0;
  all_closed_ = true;

  // Which open blocks does the line continue?
  std::size_t depth = 1;
  find_next_nonspace();
  if (blank_ && open_.size() > 1) {
    // A blank line continues every list and item-like block down to the first block that
    // it cannot continue; only the deepest block needs its own check.
    std::size_t stop = blank_stops_.empty() ? open_.size() : blank_stops_.front();
    // blank_stops_ is in ascending order, so its front is the shallowest block the line ends. An
    // item-like block crossed above it would have skipped the white space in continue_block, which
    // is done here in its place.
    if (!item_depths_.empty() && item_depths_.front() < stop) advance_next_nonspace();
    depth = stop;
    if (stop == open_.size()) {
      // No open block ends at a blank line by its depth entry. The deepest one still checks for
      // itself, since code takes its own indentation off the line.
      depth = open_.size() - 1;
      find_next_nonspace();
      Continuation c = continue_block(open_[depth]);
      if (c == Continuation::LineDone) return;
      if (c == Continuation::Matched) depth = open_.size();
    }
  } else {
    for (; depth < open_.size(); ++depth) {
      ++steps_;
      find_next_nonspace();
      Continuation c = continue_block(open_[depth]);
      if (c == Continuation::LineDone) return;
      if (c == Continuation::Failed) break;
    }
  }
  matched_depth_ = depth;
  all_closed_ = depth == open_.size();
  // The deepest block that the line continues; depth is at least 1, as the document is not tested.
  std::uint32_t container = open_[depth - 1];

  // New blocks.
  BlockType t = blocks_[container].type;
  // Text inside code and raw HTML starts no blocks, so the loop is skipped for them.
  bool matched_leaf = t == BlockType::CodeBlock || t == BlockType::HtmlBlock;
  while (!matched_leaf) {
    ++steps_;
    find_next_nonspace();
    char c = peek(next_nonspace_);
    // A cheap test of the first character, so that plain text skips try_starts. It must let
    // through every character that try_starts acts on, or that construct would go unseen; indented
    // lines pass regardless, for they may be code.
    bool maybe_special = (c >= '0' && c <= '9') ||
                         std::string_view("#`~*+_=<>-").find(c) != std::string_view::npos ||
                         (options_.tables && (c == '|' || c == ':')) ||
                         (options_.footnotes && c == '[') ||
                         (options_.definition_lists && c == ':');
    if (!indented_ && !maybe_special) {
      advance_next_nonspace();
      break;
    }
    Start s = try_starts(container);
    if (s == Start::None) {
      advance_next_nonspace();
      break;
    }
    if (s == Start::Leaf) matched_leaf = true;
  }

  // The rest of the line is text for the deepest container.
  find_next_nonspace();
  std::uint32_t tip = open_.back();
  // For "> a" followed by "b" the quote is not continued, yet its paragraph is the deepest open
  // block and takes "b". A start that was found has set all_closed_ through close_unmatched, so a
  // line that opened a block cannot land here.
  if (!all_closed_ && !blank_ && blocks_[tip].type == BlockType::Paragraph) {
    add_line(tip);  // a lazy continuation line
  } else {
    close_unmatched();
    Block& b = blocks_[container];
    if (line_consumed_) {
      // The opening fence or delimiter row has been read whole.
    } else if (b.type == BlockType::CodeBlock || b.type == BlockType::HtmlBlock) {
      // The line is added before the test: for kinds 1 to 5 the line with the end mark still
      // belongs to the block, and it may be the opening line itself.
      add_line(container);
      if (b.type == BlockType::HtmlBlock && b.html_kind <= 5 &&
          scan::html_block_end(b.html_kind, src_.substr(offset_, line_end_ - offset_))) {
        close_top();
      }
    } else if (b.type == BlockType::Paragraph || b.type == BlockType::Table) {
      if (!blank_) add_line(container);
    } else if (!blank_ && b.type != BlockType::Heading && b.type != BlockType::ThematicBreak) {
      // Headings and thematic breaks have taken their line whole, and a blank line opens no
      // paragraph; in the other containers, leftover text does. add_child first closes a container
      // that cannot hold one, such as a list.
      container = add_child(BlockType::Paragraph, next_nonspace_);
      add_line(container);
    }
  }
  note_blank_lines(container);
}

// Keeps what tight and loose lists are decided by: whether a block's last line was blank.
void BlockParser::note_blank_lines(std::uint32_t container) {
  Block& b = blocks_[container];
  if (blank_ && b.last_child != kNil) blocks_[b.last_child].last_line_blank = true;
  // blank_ is also true after a construct that used up its line, as headings, thematic breaks and
  // opening fences do, so these are not counted. Nor is an item whose marker stands alone on its
  // first line: a lone "-" does not end with a blank line there.
  bool blank = blank_ && b.type != BlockType::BlockQuote && b.type != BlockType::Heading &&
               b.type != BlockType::ThematicBreak &&
               !(b.type == BlockType::CodeBlock && b.fenced) &&
               !(is_item_like(b.type) && b.first_child == kNil && b.start_line == line_number_);
  // Every open block above the container reads as "not blank". At most one open block can
  // read "blank" at a time (the container of the last blank line), so only that one needs
  // resetting.
  if (maybe_blank_ != kNil && maybe_blank_ != container && blocks_[maybe_blank_].open) {
    // A closed block keeps its flag, because the finalize of its parent reads it.
    blocks_[maybe_blank_].last_line_blank = false;
  }
  b.last_line_blank = blank;
  maybe_blank_ = blank ? container : kNil;
}

// ---------------------------------------------------------------------------------------
// Blocks

Continuation BlockParser::continue_block(std::uint32_t index) {
  // Checks one open block against the line and takes the block's prefix off it when it continues.
  // It relies on find_next_nonspace having just run, so that blank_, indented_ and indent_ are
  // measured from where the block's parent left off.
  Block& b = blocks_[index];
  switch (b.type) {
    case BlockType::BlockQuote:
      if (!indented_ && peek(next_nonspace_) == '>') {
        advance_next_nonspace();
        advance_offset(1, false);
        // The optional space after ">" is taken as a column, so a tab there gives up one column
        // and the rest stays as indentation.
        if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
        return Continuation::Matched;
      }
      return Continuation::Failed;
    case BlockType::Item:
    case BlockType::DefinitionDetails:
    case BlockType::FootnoteDefinition: {
      // The column where the content starts. For "  - a" the marker stands 2 columns in and its
      // padding is 2, so following lines need an indent of 4.
      std::size_t width =
          b.type == BlockType::FootnoteDefinition ? 4 : b.item.marker_offset + b.item.padding;
      if (blank_) {
        // An item whose marker line was empty ends at the next blank line.
        if (b.first_child == kNil) return Continuation::Failed;
        advance_next_nonspace();
        return Continuation::Matched;
      }
      if (indent_ >= width) {
        advance_offset(width, true);
        return Continuation::Matched;
      }
      return Continuation::Failed;
    }
    case BlockType::Document:
    case BlockType::List:
    case BlockType::DefinitionList:
      return Continuation::Matched;
    case BlockType::CodeBlock:
      if (b.fenced) {
        // A closing fence has the same character, at least the opening length and nothing but
        // spaces or tabs after it: three backticks do not close a block opened with four.
        if (indent_ <= 3 && peek(next_nonspace_) == b.marker) {
          std::size_t p = next_nonspace_;
          while (p < line_end_ && src_[p] == b.marker) ++p;
          std::size_t run = p - next_nonspace_;
          while (p < line_end_ && is_space_or_tab(src_[p])) ++p;
          if (run >= b.fence.length && p == line_end_) {
            b.end = next_line_;
            close_top();
            return Continuation::LineDone;
          }
        }
        // Content loses as much indentation as the opening fence had; a line with less loses just
        // what it has.
        for (std::size_t i = b.fence.offset; i > 0 && is_space_or_tab(peek(offset_)); --i) {
          advance_offset(1, true);
        }
        return Continuation::Matched;
      }
      if (indent_ >= kCodeIndent) {
        advance_offset(kCodeIndent, true);
        return Continuation::Matched;
      }
      if (blank_) {
        advance_next_nonspace();
        return Continuation::Matched;
      }
      return Continuation::Failed;
    case BlockType::HtmlBlock:
      return blank_ && (b.html_kind == 6 || b.html_kind == 7) ? Continuation::Failed
                                                              : Continuation::Matched;
    case BlockType::Paragraph:
    case BlockType::Table:
      return blank_ ? Continuation::Failed : Continuation::Matched;
    default:
      return Continuation::Failed;
  }
}

// Tries the block starts one after the other at the next non-space character; on success the
// container becomes the new block. Each start calls close_unmatched before it adds its block,
// since add_child appends to the deepest open one. The order decides between readings: the setext
// underline comes before the thematic break, so "---" under a paragraph makes a heading, and the
// thematic break before the list marker, so "* * *" is a rule and not three nested items.
Start BlockParser::try_starts(std::uint32_t& container) {
  const std::size_t nn = next_nonspace_;
  const char c = peek(nn);
  const bool in_paragraph = blocks_[container].type == BlockType::Paragraph;

  if (!indented_ && c == '>') {
    advance_next_nonspace();
    advance_offset(1, false);
    if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
    close_unmatched();
    container = add_child(BlockType::BlockQuote, nn);
    if (options_.alerts) {
      // "[!NOTE]" and its kin, alone on the first line, make the quote an alert.
      std::size_t p = offset_;
      while (p < line_end_ && is_space_or_tab(src_[p])) ++p;
      std::size_t e = line_end_;
      while (e > p && is_space_or_tab(src_[e - 1])) --e;
      std::string_view marker = src_.substr(p, e - p);
      static constexpr std::pair<std::string_view, Alert> kAlerts[] = {
          {"note", Alert::Note},
          {"tip", Alert::Tip},
          {"important", Alert::Important},
          {"warning", Alert::Warning},
          {"caution", Alert::Caution}};
      // More than 3 characters, as "[!]" names nothing. For "[!NOTE]" the word is the 7 - 3 = 4
      // characters from offset 2.
      if (marker.size() > 3 && marker.starts_with("[!") && marker.back() == ']') {
        std::string word(marker.substr(2, marker.size() - 3));
        for (char& ch : word) ch = scan::ascii_lower(ch);
        for (auto [name, alert] : kAlerts) {
          if (word == name) {
            blocks_[container].alert = alert;
            offset_ = line_end_;
            next_nonspace_known_ = false;
          }
        }
      }
    }
    return Start::Container;
  }

  if (!indented_ && c == '#') {
    std::size_t p = nn;
    while (p < line_end_ && src_[p] == '#' && p - nn < 7) ++p;
    std::size_t level = p - nn;
    // The count stops at 7, which is enough to tell that there are too many. "#a" and a run of
    // seven fall through and end up as paragraph text.
    if (level <= 6 && (p == line_end_ || is_space_or_tab(src_[p]))) {
      close_unmatched();
      container = add_child(BlockType::Heading, nn);
      Block& h = blocks_[container];
      h.level = static_cast<std::uint8_t>(level);
      std::size_t b = p;
      while (b < line_end_ && is_space_or_tab(src_[b])) ++b;
      std::size_t e = line_end_;
      while (e > b && is_space_or_tab(src_[e - 1])) --e;
      // An optional closing sequence of "#" preceded by a space.
      std::size_t q = e;
      while (q > b && src_[q - 1] == '#') --q;
      // The closing run counts when it is the whole text or follows a space: "## a ##" has the
      // text "a", "# #" has none, and "# a#" keeps its last character.
      if (q == b) {
        e = b;
      } else if (q < e && is_space_or_tab(src_[q - 1])) {
        e = q;
        while (e > b && is_space_or_tab(src_[e - 1])) --e;
      }
      if (options_.heading_attributes) e = heading_attributes(b, e, &blocks_[container].attributes);
      Block& heading = blocks_[container];
      heading.first_line = static_cast<std::uint32_t>(lines_.size());
      heading.line_count = 1;
      lines_.push_back(Line{b, e, next_line_, 0});
      heading.end = next_line_;
      offset_ = line_end_;
      next_nonspace_known_ = false;
      return Start::Leaf;
    }
  }

  if (!indented_ && (c == '`' || c == '~')) {
    std::size_t p = nn;
    while (p < line_end_ && src_[p] == c) ++p;
    std::size_t run = p - nn;
    // A run of backticks followed by another backtick on the line opens no fence, so that a code
    // span written with three backticks on one line is left to the inline parser.
    if (run >= 3 && !(c == '`' && std::memchr(src_.data() + p, '`', line_end_ - p) != nullptr)) {
      close_unmatched();
      container = add_child(BlockType::CodeBlock, nn);
      Block& code = blocks_[container];
      code.fenced = true;
      code.marker = c;
      code.fence.length = static_cast<std::uint32_t>(run);
      code.fence.offset = static_cast<std::uint32_t>(indent_);
      std::size_t b = p;
      while (b < line_end_ && scan::is_ascii_whitespace(src_[b])) ++b;
      std::size_t e = line_end_;
      while (e > b && scan::is_ascii_whitespace(src_[e - 1])) --e;
      code.info_begin = b;
      code.info_end = e;
      code.end = next_line_;
      offset_ = line_end_;
      next_nonspace_known_ = false;
      line_consumed_ = true;
      return Start::Leaf;
    }
  }

  if (!indented_ && c == '<') {
    // The scanner is told whether the line could continue a paragraph, be it matched or lazily
    // open, because in CommonMark a block of kind 7 may not interrupt one.
    bool lazy_paragraph =
        !all_closed_ && !blank_ && blocks_[open_.back()].type == BlockType::Paragraph;
    int kind =
        scan::html_block_start(src_.substr(0, line_end_), nn, !in_paragraph && !lazy_paragraph);
    if (kind != 0) {
      close_unmatched();
      container = add_child(BlockType::HtmlBlock, offset_);
      blocks_[container].html_kind = static_cast<std::uint8_t>(kind);
      // Blocks of kinds 6 and 7 end at a blank line.
      if (kind >= 6) blank_stops_.push_back(static_cast<std::uint32_t>(open_.size() - 1));
      return Start::Leaf;
    }
  }

  if (!indented_ && in_paragraph && (c == '=' || c == '-')) {
    std::size_t p = nn;
    while (p < line_end_ && src_[p] == c) ++p;
    while (p < line_end_ && is_space_or_tab(src_[p])) ++p;
    if (p == line_end_) {
      close_unmatched();
      // The paragraph must be settled first: if it holds nothing but definitions, no text is left
      // to be a heading, and the underline goes on to the later rules.
      resolve_definitions(container);
      Block& para = blocks_[container];
      if (para.line_count > 0) {
        // The block keeps its place in open_ and its entry in blank_stops_; as a heading it takes
        // no further line and is closed when the next one comes.
        para.type = BlockType::Heading;
        para.level = c == '=' ? 1 : 2;
        para.end = next_line_;
        if (options_.heading_attributes) {
          Line& last = lines_[para.first_line + para.line_count - 1];
          std::size_t e = last.end;
          while (e > last.begin && is_space_or_tab(src_[e - 1])) --e;
          last.end = heading_attributes(last.begin, e, &para.attributes);
        }
        offset_ = line_end_;
        next_nonspace_known_ = false;
        return Start::Leaf;
      }
    }
  }

  // Each nested marker of a line such as "- - - a" comes back here with a larger nn, and without
  // the bound every one of them would scan the rest of the line again.
  if (!indented_ && (c == '*' || c == '-' || c == '_') && nn >= thematic_break_fails_before_) {
    std::size_t count = 0;
    std::size_t p = nn;
    for (; p < line_end_; ++p) {
      if (src_[p] == c) {
        ++count;
      } else if (!is_space_or_tab(src_[p])) {
        break;
      }
    }
    // Later markers up to p on this line ("- - - a") cannot start a break either.
    if (p < line_end_) thematic_break_fails_before_ = p;
    if (p == line_end_ && count >= 3) {
      close_unmatched();
      container = add_child(BlockType::ThematicBreak, nn);
      blocks_[container].end = next_line_;
      offset_ = line_end_;
      next_nonspace_known_ = false;
      return Start::Leaf;
    }
  }

  if (options_.footnotes && !indented_ && c == '[' && peek(nn + 1) == '^') {
    std::size_t q = nn + 2;
    while (q < line_end_ && src_[q] != ']' && !scan::is_ascii_whitespace(src_[q])) ++q;
    if (q > nn + 2 && q - nn - 2 <= scan::kMaxLabel && peek(q) == ']' && peek(q + 1) == ':') {
      close_unmatched();
      container = add_child(BlockType::FootnoteDefinition, nn);
      blocks_[container].info_begin = nn + 2;
      blocks_[container].info_end = q;
      advance_next_nonspace();
      // From the "[" at nn to just after the colon: for "[^a]:" at 0, q is 3 and 5 bytes are
      // skipped.
      advance_offset(q + 2 - nn, false);
      return Start::Container;
    }
  }

  std::uint32_t made;
  if ((!indented_ || blocks_[container].type == BlockType::List) && list_marker(container, &made)) {
    container = made;
    return Start::Container;
  }

  // Code may not interrupt a paragraph, not even one the line has not matched: that line continues
  // it lazily, so the deepest open block is tested and not the container.
  if (indented_ && blocks_[open_.back()].type != BlockType::Paragraph && !blank_) {
    advance_offset(kCodeIndent, true);
    close_unmatched();
    container = add_child(BlockType::CodeBlock, offset_);
    return Start::Leaf;
  }

  if (options_.tables && !indented_ && in_paragraph && (c == '|' || c == ':' || c == '-') &&
      table_start(container)) {
    container = open_.back();
    return Start::Leaf;
  }

  if (options_.definition_lists && !indented_ && c == ':' && definition_start(container, &made)) {
    container = made;
    return Start::Container;
  }
  return Start::None;
}

// After a list or definition marker: 1-4 spaces of padding, or one when there are more
// (the content is then indented code) or none (an empty first line).
std::size_t BlockParser::marker_padding(std::size_t marker_length) {
  // Returns the marker and its padding in columns, and leaves the position at the start of the
  // content. "- a" gives 1 + 1 = 2. With five spaces after the dash the loop stops at 5, the
  // position goes back to just after the dash, one space is taken and the answer is again 2, which
  // leaves 4 columns of indentation for the content to be code.
  advance_next_nonspace();
  advance_offset(marker_length, true);
  const std::size_t start_column = column_;
  const std::size_t start_offset = offset_;
  do {
    advance_offset(1, true);
  } while (column_ - start_column < 5 && is_space_or_tab(peek(offset_)));
  bool blank_item = offset_ >= line_end_;
  std::size_t spaces = column_ - start_column;
  if (spaces >= 5 || spaces < 1 || blank_item) {
    column_ = start_column;
    offset_ = start_offset;
    partially_consumed_tab_ = false;
    if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
    return marker_length + 1;
  }
  return marker_length + spaces;
}

bool BlockParser::list_marker(std::uint32_t container, std::uint32_t* made) {
  if (indent_ >= kCodeIndent) return false;
  const std::size_t nn = next_nonspace_;
  const bool in_paragraph = blocks_[container].type == BlockType::Paragraph;
  char c = peek(nn);
  bool ordered = false;
  std::uint64_t start = 0;
  std::size_t p = nn;
  if (c == '*' || c == '+' || c == '-') {
    ++p;
  } else if (scan::is_ascii_digit(c)) {
    // CommonMark allows nine digits, which also keeps start far from overflow; a tenth digit is
    // then found where "." or ")" is needed, and the line is no marker.
    while (p < line_end_ && scan::is_ascii_digit(src_[p]) && p - nn < 9) {
      start = start * 10 + static_cast<std::uint64_t>(src_[p] - '0');
      ++p;
    }
    if (p >= line_end_ || (src_[p] != '.' && src_[p] != ')')) return false;
    // A numbered list interrupts a paragraph only when it starts at 1, so a wrapped line beginning
    // with "14." stays text.
    if (in_paragraph && start != 1) return false;
    c = src_[p];
    ++p;
    ordered = true;
  } else {
    return false;
  }
  if (p < line_end_ && !is_space_or_tab(src_[p])) return false;
  if (in_paragraph) {
    std::size_t q = p;
    while (q < line_end_ && is_space_or_tab(src_[q])) ++q;
    if (q >= line_end_) return false;
  }
  const std::size_t marker_offset = indent_;
  const std::size_t padding = marker_padding(p - nn);
  close_unmatched();
  std::uint32_t tip = open_.back();
  const Block& t = blocks_[tip];
  // Items join the open list as long as the marker character agrees: "-" after "*", or "1)" after
  // "1.", begins a new list. The number itself is kept just for the first item.
  if (t.type != BlockType::List || t.ordered != ordered || t.marker != c) {
    std::uint32_t list = add_child(BlockType::List, nn);
    blocks_[list].ordered = ordered;
    blocks_[list].marker = c;
    blocks_[list].start = start;
  }
  *made = add_child(BlockType::Item, nn);
  blocks_[*made].item.marker_offset = static_cast<std::uint32_t>(marker_offset);
  blocks_[*made].item.padding = static_cast<std::uint32_t>(padding);
  return true;
}

bool BlockParser::definition_start(std::uint32_t container, std::uint32_t* made) {
  const std::size_t nn = next_nonspace_;
  if (nn + 1 < line_end_ && !is_space_or_tab(src_[nn + 1])) return false;
  Block& c = blocks_[container];
  std::uint32_t list;
  if (c.type == BlockType::DefinitionList) {
    list = container;
  } else if (c.type == BlockType::Paragraph && c.line_count > 0) {
    // The paragraph above is the term. A list that ended just before it takes it back.
    const std::uint32_t term = container;
    const std::uint32_t parent = c.parent;
    const std::uint32_t before = c.prev;
    close_unmatched();
    // Popped by hand, as close_top would finalize the term as a paragraph. Its depth must leave
    // blank_stops_ with it, or the list pushed at that depth would seem to end at a blank line.
    open_.pop_back();
    if (!blank_stops_.empty() && blank_stops_.back() == open_.size()) blank_stops_.pop_back();
    blocks_[term].open = false;
    blocks_[term].type = BlockType::DefinitionTitle;
    unlink(term);
    // With "A", ": one", a blank line, "B" and ": two", the paragraph B closed the list of A. The
    // second colon moves B into that list and opens it again, so both terms share one list.
    if (before != kNil && blocks_[before].type == BlockType::DefinitionList &&
        blocks_[before].parent == parent) {
      list = before;
      blocks_[list].open = true;
    } else {
      list = static_cast<std::uint32_t>(blocks_.size());
      Block& block = blocks_.emplace_back(BlockType::DefinitionList);
      block.begin = blocks_[term].begin;
      block.start_line = line_number_;
      link_child(parent, list);
    }
    link_child(list, term);
    blocks_[list].end = std::max(blocks_[list].end, blocks_[term].end);
    open_.push_back(list);
  } else {
    return false;
  }
  const std::size_t marker_offset = indent_;
  const std::size_t padding = marker_padding(1);
  close_unmatched();
  while (open_.back() != list) close_top();
  *made = add_child(BlockType::DefinitionDetails, nn);
  blocks_[*made].item.marker_offset = static_cast<std::uint32_t>(marker_offset);
  blocks_[*made].item.padding = static_cast<std::uint32_t>(padding);
  return true;
}

// A delimiter row under a paragraph whose last line has as many cells makes a table of
// that last line and the rows that follow.
bool BlockParser::table_start(std::uint32_t paragraph) {
  std::vector<std::pair<std::size_t, std::size_t>> delimiters =
      split_row(next_nonspace_, line_end_);
  if (delimiters.empty()) return false;
  std::vector<Alignment> alignments;
  for (auto [b, e] : delimiters) {
    while (b < e && is_space_or_tab(src_[b])) ++b;
    while (e > b && is_space_or_tab(src_[e - 1])) --e;
    bool left = b < e && src_[b] == ':';
    bool right = e > b && src_[e - 1] == ':';
    // Colons are cut off and what remains must be dashes, at least one. ":-:" leaves "-" and
    // centres the column; a lone ":" leaves nothing and the row is refused.
    std::size_t db = b + (left ? 1 : 0);
    std::size_t de = e - (right && e - 1 > b ? 1 : 0);
    if (de <= db) return false;
    for (std::size_t i = db; i < de; ++i) {
      if (src_[i] != '-') return false;
    }
    alignments.push_back(left && right ? Alignment::Center
                         : left        ? Alignment::Left
                         : right       ? Alignment::Right
                                       : Alignment::None);
  }
  const Block& p = blocks_[paragraph];
  const Line header = lines_[p.first_line + p.line_count - 1];
  std::string_view header_text = src_.substr(header.begin, header.end - header.begin);
  std::string_view delimiter_text = src_.substr(next_nonspace_, line_end_ - next_nonspace_);
  // One of the two rows must have a pipe; without this, "a" over ":-" would be a table of one
  // column.
  if (header_text.find('|') == std::string_view::npos &&
      delimiter_text.find('|') == std::string_view::npos) {
    return false;
  }
  if (split_row(header.begin, header.end).size() != delimiters.size()) return false;
  close_unmatched();
  resolve_definitions(paragraph);
  Block& para = blocks_[paragraph];
  // resolve_definitions may have taken the header line as part of a definition; comparing the
  // start tells whether it is still the paragraph's last.
  if (para.line_count == 0 || lines_[para.first_line + para.line_count - 1].begin != header.begin) {
    return false;
  }
  std::uint32_t table;
  if (para.line_count == 1) {
    table = paragraph;
    para.type = BlockType::Table;
    para.begin = header.begin;
  } else {
    para.line_count -= 1;
    para.end = lines_[para.first_line + para.line_count - 1].next;
    close_top();
    table = add_child(BlockType::Table, header.begin);
    // The header was the last line added to lines_, and the rows to come follow it there. The
    // delimiter row is not stored.
    blocks_[table].first_line = static_cast<std::uint32_t>(lines_.size() - 1);
    blocks_[table].line_count = 1;
  }
  Block& t = blocks_[table];
  t.cells.begin = static_cast<std::uint32_t>(storage_.alignments.size());
  t.cells.count = static_cast<std::uint32_t>(alignments.size());
  storage_.alignments.insert(storage_.alignments.end(), alignments.begin(), alignments.end());
  t.end = next_line_;
  offset_ = line_end_;
  next_nonspace_known_ = false;
  line_consumed_ = true;
  return true;
}

// The cells of a table row between its pipes; a pipe after a backslash is content.
std::vector<std::pair<std::size_t, std::size_t>> BlockParser::split_row(std::size_t begin,
                                                                        std::size_t end) const {
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  while (begin < end && is_space_or_tab(src_[begin])) ++begin;
  while (end > begin && is_space_or_tab(src_[end - 1])) --end;
  // Skipping the outer pipe at the front and adding no cell after the one at the end makes "| a |
  // b |" and "a | b" both two cells.
  if (begin < end && src_[begin] == '|') ++begin;
  std::size_t cell = begin;
  for (std::size_t p = begin; p < end; ++p) {
    if (src_[p] == '\\' && p + 1 < end) {
      ++p;
    } else if (src_[p] == '|') {
      cells.emplace_back(cell, p);
      cell = p + 1;
    }
  }
  if (cell < end) cells.emplace_back(cell, end);
  return cells;
}

void BlockParser::link_child(std::uint32_t parent, std::uint32_t child) {
  // The child's old links are overwritten, so a block that has a parent must go through unlink
  // first.
  Block& p = blocks_[parent];
  Block& c = blocks_[child];
  c.parent = parent;
  c.prev = p.last_child;
  c.next = kNil;
  if (p.last_child == kNil) {
    p.first_child = child;
  } else {
    blocks_[p.last_child].next = child;
  }
  p.last_child = child;
}

void BlockParser::unlink(std::uint32_t index) {
  // The block needs a parent, so the document cannot be unlinked. The record stays in blocks_,
  // where removing it would shift the indexes of others.
  Block& b = blocks_[index];
  Block& p = blocks_[b.parent];
  if (b.prev == kNil) {
    p.first_child = b.next;
  } else {
    blocks_[b.prev].next = b.next;
  }
  if (b.next == kNil) {
    p.last_child = b.prev;
  } else {
    blocks_[b.next].prev = b.prev;
  }
  b.prev = b.next = kNil;
  b.parent = kNil;
}

std::uint32_t BlockParser::add_child(BlockType type, std::size_t begin) {
  // Blocks that cannot hold the new one are closed first: a paragraph when a list starts below it,
  // a list when its last item is followed by plain text. The loop ends at the document at the
  // latest, since the callers make items and details with their list as the deepest open block.
  auto can_contain = [](BlockType parent, BlockType child) {
    switch (parent) {
      case BlockType::Document:
      case BlockType::BlockQuote:
      case BlockType::Item:
      case BlockType::FootnoteDefinition:
      case BlockType::DefinitionDetails:
        return child != BlockType::Item && child != BlockType::DefinitionDetails;
      case BlockType::List:
        return child == BlockType::Item;
      case BlockType::DefinitionList:
        return child == BlockType::DefinitionDetails;
      default:
        return false;
    }
  };
  while (!can_contain(blocks_[open_.back()].type, type)) close_top();
  const std::uint32_t parent = open_.back();
  auto index = static_cast<std::uint32_t>(blocks_.size());
  Block& block = blocks_.emplace_back(type);
  block.begin = begin;
  block.end = next_line_;
  block.first_line = static_cast<std::uint32_t>(lines_.size());
  block.start_line = line_number_;
  // An item-like block that gains its first child is continued by blank lines from now on.
  Block& p = blocks_[parent];
  if (is_item_like(p.type) && p.first_child == kNil && !blank_stops_.empty() &&
      blank_stops_.back() == open_.size() - 1) {
    blank_stops_.pop_back();
  }
  link_child(parent, index);
  const auto depth = static_cast<std::uint32_t>(open_.size());
  open_.push_back(index);
  // Item-like blocks are on this list from the start, as an empty one ends at a blank line. For
  // HTML blocks it depends on the kind, so try_starts adds them.
  bool stops_at_blank = type == BlockType::BlockQuote || type == BlockType::Paragraph ||
                        type == BlockType::Heading || type == BlockType::ThematicBreak ||
                        type == BlockType::Table || is_item_like(type);
  if (stops_at_blank) blank_stops_.push_back(depth);
  if (is_item_like(type)) item_depths_.push_back(depth);
  return index;
}

void BlockParser::close_top() {
  ++steps_;
  std::uint32_t index = open_.back();
  open_.pop_back();
  // After the pop the size equals the depth the block had. Both depth lists ascend, so just their
  // last entry can belong to it.
  const auto depth = static_cast<std::uint32_t>(open_.size());
  if (!blank_stops_.empty() && blank_stops_.back() == depth) blank_stops_.pop_back();
  if (!item_depths_.empty() && item_depths_.back() == depth) item_depths_.pop_back();
  finalize(index);
}

void BlockParser::close_unmatched() {
  // Called by each start once it is certain, and again by process_line; the flag turns repeated
  // calls into no-ops, so that blocks just added beyond matched_depth_ stay open.
  if (all_closed_) return;
  while (open_.size() > matched_depth_) close_top();
  all_closed_ = true;
}

void BlockParser::add_line(std::uint32_t index) {
  Block& b = blocks_[index];
  Line line{offset_, line_end_, next_line_, 0};
  if (b.type == BlockType::Paragraph || b.type == BlockType::Table) {
    line.begin = next_nonspace_;
  } else if (partially_consumed_tab_) {
    // The rest of a tab that the container's indentation took only in part.
    line.begin = offset_ + 1;
    // For a ">", two tabs and "foo", the quote and the code indentation take the columns up to 6,
    // halfway through the second tab, so pad is 4 - 6 % 4 = 2 and the code reads "  foo".
    line.pad = static_cast<std::uint32_t>(4 - column_ % 4);
  }
  // Also true again for an open paragraph whose lines were all taken as definitions; its text then
  // starts anew at the end of lines_.
  if (b.line_count == 0) {
    b.first_line = static_cast<std::uint32_t>(lines_.size());
    if (b.type == BlockType::Paragraph) b.begin = line.begin;
  }
  lines_.push_back(line);
  ++b.line_count;
  b.end = next_line_;
}

void BlockParser::finalize(std::uint32_t index) {
  // Settles a block when it closes: a paragraph loses its definitions, indented code its trailing
  // blank lines, a list learns whether it is tight, and the parent's end is stretched to cover the
  // block. It counts on the children having been through it before.
  Block& b = blocks_[index];
  b.open = false;
  switch (b.type) {
    case BlockType::Paragraph:
      resolve_definitions(index);
      // A paragraph of nothing but definitions leaves the tree and writes no events.
      if (blocks_[index].line_count == 0) {
        unlink(index);
        return;
      }
      break;
    case BlockType::CodeBlock:
      if (!b.fenced) {
        // Trailing blank lines are not part of an indented code block.
        while (b.line_count > 0) {
          const Line& last = lines_[b.first_line + b.line_count - 1];
          bool blank = true;
          for (std::size_t i = last.begin; i < last.end; ++i) {
            if (!is_space_or_tab(src_[i])) blank = false;
          }
          if (!blank) break;
          --b.line_count;
        }
        if (b.line_count > 0) b.end = lines_[b.first_line + b.line_count - 1].next;
      }
      break;
    default:
      break;
  }

  // Whether each child ends with a blank line; its own last line decides, or for a list or
  // item that of its last child (already known, as children close first).
  for (std::uint32_t c = blocks_[index].first_child; c != kNil; c = blocks_[c].next) {
    Block& child = blocks_[c];
    child.ends_with_blank = child.last_line_blank ||
                            ((child.type == BlockType::List || is_item_like(child.type)) &&
                             child.last_child != kNil && blocks_[child.last_child].ends_with_blank);
  }

  Block& block = blocks_[index];
  if (block.type == BlockType::List || block.type == BlockType::DefinitionList) {
    // Loose when items are separated by blank lines, or an item's blocks are.
    block.tight = true;
    for (std::uint32_t item = block.first_child; item != kNil && block.tight;
         item = blocks_[item].next) {
      const Block& it = blocks_[item];
      // "- a", a blank line and "- b" make a loose list, because the first item ends blank and has
      // a successor.
      if (it.last_line_blank && it.next != kNil) {
        block.tight = false;
        break;
      }
      for (std::uint32_t sub = it.first_child; sub != kNil; sub = blocks_[sub].next) {
        // A blank line counts when something follows it, another block or another item. One after
        // the very last block of the list separates nothing and leaves it tight.
        if ((it.next != kNil || blocks_[sub].next != kNil) && blocks_[sub].ends_with_blank) {
          block.tight = false;
          break;
        }
      }
    }
  }
  if (block.parent != kNil) {
    Block& parent = blocks_[block.parent];
    parent.end = std::max(parent.end, block.end);
  }
}

// Link reference definitions at the start of a paragraph are taken out of it.
bool BlockParser::resolve_definitions(std::uint32_t paragraph) {
  Block& p = blocks_[paragraph];
  // Cheap way out for ordinary text; definitions stand at the start of a paragraph or not at all.
  if (p.line_count == 0 || src_[lines_[p.first_line].begin] != '[') return false;
  buffer_.clear();
  pieces_.clear();
  for (std::uint32_t i = 0; i < p.line_count; ++i) {
    const Line& line = lines_[p.first_line + i];
    pieces_.push_back(Piece{buffer_.size(), line.begin});
    buffer_.append(src_.substr(line.begin, line.end - line.begin));
    // Unlike in build_buffer the last line gets a line feed too: parse_definition takes a
    // definition as complete when it reaches one.
    buffer_.push_back('\n');
  }
  // stable_text and source_range, used on the way, read this buffer, so it must not change until
  // the loop is done.
  inlines_.use_buffer(buffer_, pieces_);
  std::size_t pos = 0;
  std::uint32_t consumed = 0;
  while (pos < buffer_.size() && buffer_[pos] == '[') {
    std::size_t end = parse_definition(pos);
    if (end == scan::kNoMatch) break;
    if (pos == 0) {
      // A line holds at most one definition: room for the paragraph's others at once, so
      // that a long list of them is not copied at every doubling of the table.
      const std::size_t room = definitions_.size() + p.line_count;
      if (room > definitions_.capacity()) {
        definitions_.reserve(std::max(room, 2 * definitions_.capacity()));
      }
    }
    // pos is now the start of a line, so the lines whose pieces begin before it are used up whole.
    // They leave the paragraph by moving first_line, which makes a second call go on from the
    // remaining text.
    pos = end;
    while (consumed < p.line_count && pieces_[consumed].buffer < pos) ++consumed;
  }
  if (consumed == 0) return false;
  Block& para = blocks_[paragraph];
  para.first_line += consumed;
  para.line_count -= consumed;
  if (para.line_count > 0) para.begin = lines_[para.first_line].begin;
  return true;
}

// One definition "[label]: destination 'title'" at buffer_[at]; answers the start of the
// line after it.
std::size_t BlockParser::parse_definition(std::size_t at) {
  std::string_view text = buffer_;
  std::size_t label_stop = scan::link_label(text, at);
  if (label_stop == scan::kNoMatch || label_stop >= text.size() || text[label_stop] != ':') {
    return scan::kNoMatch;
  }
  // label_stop lies after the closing bracket. For "[a]: /x" at 0 it is 3, and the label has 3 - 0
  // - 2 = 1 character.
  std::string_view label = text.substr(at + 1, label_stop - at - 2);
  if (blank_label(label)) return scan::kNoMatch;
  // Spaces and at most one line ending.
  auto spnl = [&](std::size_t p) {
    while (p < text.size() && is_space_or_tab(text[p])) ++p;
    if (p < text.size() && text[p] == '\n') {
      ++p;
      while (p < text.size() && is_space_or_tab(text[p])) ++p;
    }
    return p;
  };
  auto line_end_after = [&](std::size_t p) {
    while (p < text.size() && is_space_or_tab(text[p])) ++p;
    return p < text.size() && text[p] == '\n' ? p + 1 : scan::kNoMatch;
  };
  std::size_t p = spnl(label_stop + 1);
  std::size_t dest_begin, dest_end;
  std::size_t dest_stop = scan::link_destination(text, p, &dest_begin, &dest_end);
  // A stop equal to p means that no destination was there; an empty one must be written as "<>".
  if (dest_stop == scan::kNoMatch || dest_stop == p) return scan::kNoMatch;
  std::size_t q = spnl(dest_stop);
  std::size_t title_stop = q != dest_stop ? scan::link_title(text, q) : scan::kNoMatch;
  std::size_t end = scan::kNoMatch;
  bool has_title = false;
  // A title followed by other text on its line is none. If it stood on the line after the
  // destination, the definition ends before it and that line stays paragraph text; on the same
  // line it spoils the definition, as line_end_after(dest_stop) then fails too.
  if (title_stop != scan::kNoMatch) {
    end = line_end_after(title_stop);
    has_title = end != scan::kNoMatch;
  }
  if (end == scan::kNoMatch) end = line_end_after(dest_stop);
  if (end == scan::kNoMatch) return scan::kNoMatch;

  // The first definition of a label wins; one lookup both tells and claims the label.
  if (!index_.claim(label, static_cast<std::uint32_t>(definitions_.size()))) return end;
  Definition d;
  d.label = inlines_.stable_text(at + 1, label_stop - 1);
  d.destination = definition_text(dest_begin, dest_end);
  if (has_title) d.title = definition_text(q + 1, title_stop - 1);
  d.range = inlines_.source_range(at, (has_title ? title_stop : dest_stop));
  definitions_.push_back(d);
  return end;
}

// buffer_[begin, end) of a definition with escapes and entities resolved, as a stable view:
// into the source when nothing needs resolving.
std::string_view BlockParser::definition_text(std::size_t begin, std::size_t end) {
  // begin and end count in buffer_, which use_buffer must have been given before. unescaped_ is
  // overwritten by the next call, so the resolved text is copied into storage.
  const std::string_view raw = std::string_view(buffer_).substr(begin, end - begin);
  if (!scan::may_need_unescape(raw)) return inlines_.stable_text(begin, end);
  unescaped_.clear();
  scan::unescape(raw, unescaped_);
  return storage_.copy(unescaped_);
}

// A trailing "{#id .class name=value}" of a heading; answers the new end of the text.
std::size_t BlockParser::heading_attributes(std::size_t begin, std::size_t end,
                                            std::uint32_t* index) {
  // From "Title {#top .wide lang=en}" comes the id "top", the class "wide", the attribute lang
  // with the value "en", and the end just after "Title". Text without such a group at its very end
  // is returned as it was, and nothing is stored.
  if (end <= begin || src_[end - 1] != '}') return end;
  std::size_t open = src_.rfind('{', end - 1);
  if (open == std::string_view::npos || open < begin) return end;
  std::string_view inner = src_.substr(open + 1, end - open - 2);
  if (inner.find('}') != std::string_view::npos) return end;
  HeadingAttributes attributes;
  // Noted before anything is added, so that this heading's classes and attributes are the entries
  // from here on.
  attributes.class_begin = static_cast<std::uint32_t>(storage_.classes.size());
  attributes.attribute_begin = static_cast<std::uint32_t>(storage_.attributes.size());
  std::size_t p = 0;
  while (p < inner.size()) {
    while (p < inner.size() && scan::is_ascii_whitespace(inner[p])) ++p;
    std::size_t q = p;
    while (q < inner.size() && !scan::is_ascii_whitespace(inner[q])) ++q;
    if (q == p) break;
    std::string_view token = inner.substr(p, q - p);
    // A lone "#" or "." and a token starting with "=" fall through to the last branch, as names
    // without a value. Of several ids the last one stays.
    if (token.size() > 1 && token[0] == '#') {
      attributes.id = token.substr(1);
    } else if (token.size() > 1 && token[0] == '.') {
      storage_.classes.push_back(token.substr(1));
      ++attributes.class_count;
    } else if (std::size_t eq = token.find('='); eq != std::string_view::npos && eq > 0) {
      storage_.attributes.push_back(Attribute{token.substr(0, eq), token.substr(eq + 1)});
      ++attributes.attribute_count;
    } else {
      storage_.attributes.push_back(Attribute{token, std::nullopt});
      ++attributes.attribute_count;
    }
    p = q;
  }
  *index = static_cast<std::uint32_t>(heading_attributes_.size());
  heading_attributes_.push_back(attributes);
  std::size_t e = open;
  while (e > begin && is_space_or_tab(src_[e - 1])) --e;
  return e;
}

// ---------------------------------------------------------------------------------------
// Events

// Joins the block's lines into the inline buffer; when they follow one another in the
// source with plain line feeds between them, the source itself is the buffer.
void BlockParser::build_buffer(const Block& block) {
  pieces_.clear();
  const Line* lines = lines_.data() + block.first_line;
  const std::uint32_t count = block.line_count;
  bool contiguous = true;
  for (std::uint32_t i = 1; i < count && contiguous; ++i) {
    // Fails for a carriage return before the line feed and wherever a prefix such as "> " or an
    // indentation lies between two lines; the text must then be copied together.
    contiguous = lines[i].begin == lines[i - 1].end + 1 && src_[lines[i - 1].end] == '\n';
  }
  if (contiguous) {
    pieces_.push_back(Piece{0, lines[0].begin});
    view_ = src_.substr(lines[0].begin, lines[count - 1].end - lines[0].begin);
    return;
  }
  buffer_.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    pieces_.push_back(Piece{buffer_.size(), lines[i].begin});
    buffer_.append(src_.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (i + 1 < count) buffer_.push_back('\n');
  }
  view_ = buffer_;
}

void BlockParser::emit_inlines(std::size_t begin, EventList& out) {
  // Trailing white space is held back from the inline parser, so two spaces at the end of a
  // paragraph make no hard break.
  std::size_t end = view_.size();
  while (end > begin && scan::is_ascii_whitespace(view_[end - 1])) --end;
  inlines_.parse(view_, begin, end, pieces_, out);
}

void BlockParser::emit_paragraph(std::uint32_t index, EventList& out) {
  const Block& b = blocks_[index];
  const Block& parent = blocks_[b.parent];
  // In a tight list an item's paragraphs write their text without a Start and End around it. The
  // parent of an item is its list, whose tight flag was settled when it closed.
  bool tight = (parent.type == BlockType::Item || parent.type == BlockType::DefinitionDetails) &&
               blocks_[parent.parent].tight;
  if (!tight) out.push_back(start_event(b));
  build_buffer(b);
  std::size_t begin = 0;
  // Just the first block of an item may carry a marker, and a space or tab must follow it: "[x]"
  // alone stays text.
  if (options_.tasklists && parent.type == BlockType::Item && parent.first_child == index &&
      view_.size() > 3 && view_[0] == '[' &&
      (view_[1] == ' ' || view_[1] == 'x' || view_[1] == 'X') && view_[2] == ']' &&
      is_space_or_tab(view_[3])) {
    Event marker;
    marker.kind = EventKind::TaskListMarker;
    marker.checked = view_[1] != ' ';
    marker.range = Range{pieces_[0].source, pieces_[0].source + 3};
    out.push_back(marker);
    begin = 3;
    while (begin < view_.size() && is_space_or_tab(view_[begin])) ++begin;
  }
  emit_inlines(begin, out);
  if (!tight) {
    Event end = start_event(b);
    end.kind = EventKind::End;
    out.push_back(end);
  }
}

void BlockParser::emit_lines(const Block& block, EventKind kind, EventList& out) {
  for (std::uint32_t i = 0; i < block.line_count; ++i) {
    const Line& line = lines_[block.first_line + i];
    Event event;
    event.kind = kind;
    event.range = Range{line.begin, line.next};
    // A last line without an ending gives its code text a line feed all the same; HTML is written
    // as it stands.
    bool needs_feed = kind == EventKind::Text && line.next == line.end;
    if (line.pad == 0 && !needs_feed) {
      event.text = storage_.source_view(line.begin, line.next - line.begin);
    } else {
      std::string text(line.pad, ' ');
      text.append(src_.substr(line.begin, line.next - line.begin));
      if (needs_feed) text.push_back('\n');
      event.text = storage_.copy(text);
    }
    out.push_back(event);
  }
}

void BlockParser::emit_row(const Line& line, std::size_t columns, EventList& out) {
  std::vector<std::pair<std::size_t, std::size_t>> cells = split_row(line.begin, line.end);
  // The delimiter row fixes the number of cells: missing ones are written empty at the end of the
  // last cell, surplus ones are dropped.
  for (std::size_t i = 0; i < columns; ++i) {
    Event cell;
    cell.kind = EventKind::Start;
    cell.tag = TagKind::TableCell;
    if (i >= cells.size()) {
      std::size_t at = cells.empty() ? line.end : cells.back().second;
      cell.range = Range{at, at};
      out.push_back(cell);
      cell.kind = EventKind::End;
      out.push_back(cell);
      continue;
    }
    auto [b, e] = cells[i];
    while (b < e && is_space_or_tab(src_[b])) ++b;
    while (e > b && is_space_or_tab(src_[e - 1])) --e;
    cell.range = Range{b, e};
    out.push_back(cell);
    // An escaped pipe is a pipe within the cell, even inside a code span.
    pieces_.clear();
    buffer_.clear();
    std::size_t piece = b;
    // For "a\|b" the backslash ends a first piece "a", and the next piece starts at the pipe,
    // giving the buffer "a|b" with its offsets still leading back to the source. Other escapes
    // stay for the inline parser, their second character skipped so that a doubled backslash does
    // not escape a pipe.
    for (std::size_t p = b; p < e; ++p) {
      if (src_[p] == '\\' && p + 1 < e) {
        if (src_[p + 1] == '|') {
          pieces_.push_back(Piece{buffer_.size(), piece});
          buffer_.append(src_.substr(piece, p - piece));
          piece = p + 1;
        }
        ++p;
      }
    }
    pieces_.push_back(Piece{buffer_.size(), piece});
    buffer_.append(src_.substr(piece, e - piece));
    view_ = buffer_;
    if (pieces_.size() == 1) {
      view_ = src_.substr(b, e - b);
      pieces_[0] = Piece{0, b};
    }
    if (!view_.empty()) emit_inlines(0, out);
    cell.kind = EventKind::End;
    out.push_back(cell);
  }
}

void BlockParser::emit_table(const Block& block, EventList& out) {
  Event table = start_event(block);
  out.push_back(table);
  const std::size_t columns = block.cells.count;
  for (std::uint32_t i = 0; i < block.line_count; ++i) {
    const Line& line = lines_[block.first_line + i];
    Event row;
    row.kind = EventKind::Start;
    row.tag = i == 0 ? TagKind::TableHead : TagKind::TableRow;
    row.range = Range{line.begin, line.next};
    out.push_back(row);
    emit_row(line, columns, out);
    row.kind = EventKind::End;
    out.push_back(row);
  }
  table.kind = EventKind::End;
  out.push_back(table);
}

Event BlockParser::start_event(const Block& b) {
  // For ordered lists, tables and headings with attributes each call takes a new TagExtra from
  // storage, so the end events of these are copies of the start event and not a second call.
  Event event;
  event.kind = EventKind::Start;
  event.range = Range{b.begin, b.end};
  switch (b.type) {
    case BlockType::BlockQuote:
      event.tag = TagKind::BlockQuote;
      event.alert = b.alert;
      break;
    case BlockType::List:
      event.tag = TagKind::List;
      event.ordered = b.ordered;
      if (b.ordered) {
        TagExtra& extra = storage_.extra();
        extra.start = b.start;
        event.extra = &extra;
      }
      break;
    case BlockType::Item:
      event.tag = TagKind::Item;
      break;
    case BlockType::FootnoteDefinition:
      event.tag = TagKind::FootnoteDefinition;
      event.text = storage_.source_view(b.info_begin, b.info_end - b.info_begin);
      break;
    case BlockType::DefinitionList:
      event.tag = TagKind::DefinitionList;
      break;
    case BlockType::DefinitionTitle:
      event.tag = TagKind::DefinitionListTitle;
      break;
    case BlockType::DefinitionDetails:
      event.tag = TagKind::DefinitionListDefinition;
      break;
    case BlockType::Paragraph:
      event.tag = TagKind::Paragraph;
      break;
    case BlockType::Heading:
      event.tag = TagKind::Heading;
      event.level = b.level;
      if (b.attributes != kNil) {
        const HeadingAttributes& a = heading_attributes_[b.attributes];
        TagExtra& extra = storage_.extra();
        extra.heading_id = a.id;
        // The span points into a list that grew while blocks were read; it holds because the
        // blocks are closed before events are written, and heading_attributes adds no more.
        extra.classes = std::span<const std::string_view>(storage_.classes.data() + a.class_begin,
                                                          a.class_count);
        extra.attributes = std::span<const Attribute>(
            storage_.attributes.data() + a.attribute_begin, a.attribute_count);
        event.extra = &extra;
      }
      break;
    case BlockType::CodeBlock:
      event.tag = TagKind::CodeBlock;
      event.fenced = b.fenced;
      if (b.fenced) {
        std::string_view info = src_.substr(b.info_begin, b.info_end - b.info_begin);
        if (scan::may_need_unescape(info)) {
          std::string resolved;
          scan::unescape(info, resolved);
          event.text = storage_.copy(resolved);
        } else {
          event.text = storage_.source_view(b.info_begin, info.size());
        }
      }
      break;
    case BlockType::HtmlBlock:
      event.tag = TagKind::HtmlBlock;
      break;
    case BlockType::Table: {
      event.tag = TagKind::Table;
      TagExtra& extra = storage_.extra();
      extra.alignments =
          std::span<const Alignment>(storage_.alignments.data() + b.cells.begin, b.cells.count);
      event.extra = &extra;
      break;
    }
    case BlockType::Metadata:
      event.tag = TagKind::MetadataBlock;
      event.metadata = b.metadata;
      break;
    default:
      break;
  }
  return event;
}

void BlockParser::emit(EventList& out, bool headings_only) {
  // The container being written is found again through the parent links; the stack holds
  // only where the start event of each open one stands in `out`, whose copy ends it.
  std::vector<std::size_t>& starts = starts_;
  // Walks the tree without recursion, so the depth of nesting costs no call stack. cur is the
  // block to write and container its parent; when the siblings run out, the container is ended and
  // the walk goes on with the block after it.
  std::uint32_t container = 0;
  std::uint32_t cur = blocks_[0].first_child;
  for (;;) {
    ++steps_;
    if (cur == kNil) {
      if (container == 0) break;
      if (!headings_only) {
        // out may have moved since the start was written, hence an index into it and a copy of the
        // event.
        Event end = out[starts.back()];
        starts.pop_back();
        end.kind = EventKind::End;
        out.push_back(end);
      }
      cur = blocks_[container].next;
      container = blocks_[container].parent;
      continue;
    }
    const Block& b = blocks_[cur];
    // Containers are still entered, as headings may lie in quotes and items; a definition title is
    // skipped with the other leaves.
    if (headings_only && !holds_blocks(b.type) && b.type != BlockType::Heading) {
      cur = b.next;
      continue;
    }
    switch (b.type) {
      case BlockType::Paragraph:
        emit_paragraph(cur, out);
        break;
      case BlockType::Heading:
      case BlockType::DefinitionTitle: {
        Event start = start_event(b);
        out.push_back(start);
        build_buffer(b);
        if (b.line_count > 0) emit_inlines(0, out);
        start.kind = EventKind::End;
        out.push_back(start);
        break;
      }
      case BlockType::ThematicBreak: {
        Event rule;
        rule.kind = EventKind::Rule;
        rule.range = Range{b.begin, b.end};
        out.push_back(rule);
        break;
      }
      case BlockType::CodeBlock:
      case BlockType::HtmlBlock: {
        Event start = start_event(b);
        out.push_back(start);
        emit_lines(b, b.type == BlockType::HtmlBlock ? EventKind::Html : EventKind::Text, out);
        start.kind = EventKind::End;
        out.push_back(start);
        break;
      }
      case BlockType::Metadata: {
        Event start = start_event(b);
        out.push_back(start);
        if (b.line_count > 0) {
          const Line& content = lines_[b.first_line];
          Event text;
          text.kind = EventKind::Text;
          text.range = Range{content.begin, content.end};
          text.text = storage_.source_view(content.begin, content.end - content.begin);
          out.push_back(text);
        }
        start.kind = EventKind::End;
        out.push_back(start);
        break;
      }
      case BlockType::Table:
        emit_table(b, out);
        break;
      default: {
        if (headings_only) {
          // Without start events nothing is pushed on starts, and the branch for a finished
          // container pops nothing in return.
          if (b.first_child != kNil) {
            container = cur;
            cur = b.first_child;
            continue;
          }
          break;
        }
        Event start = start_event(b);
        out.push_back(start);
        if (b.first_child != kNil) {
          starts.push_back(out.size() - 1);
          container = cur;
          cur = b.first_child;
          continue;
        }
        start.kind = EventKind::End;
        out.push_back(start);
        break;
      }
    }
    cur = b.next;
  }
}

}  // namespace

// The working lists stay with the thread while they are no larger than this many bytes per
// byte of the largest of its recent inputs (support::Retention): a block takes about 100
// bytes and an inline node with its bracket or delimiter about as much, so a run of
// brackets, one node a byte, needs up to 200 with the lists' room to grow. Above that, or
// above Arena::kMostSpares in all, they go after the parse: a thread that parses one
// large document again and again keeps them warm, one that has moved on lets them go.
constexpr std::size_t kScratchPerInputByte = 256;

// Adds up over the parses of this thread; nothing here sets it back.
thread_local std::uint64_t steps = 0;

struct Runner {
  static Parsed run(std::string_view source, const Options& options, bool copy, bool headings_only);
};

Parsed Runner::run(std::string_view source, const Options& options, bool copy, bool headings_only) {
  Parsed parsed;
  parsed.storage_ = std::make_unique<detail::Storage>(source, copy);
  thread_local detail::Scratch scratch;
  thread_local support::Retention inputs;
  {
    // The inner scope ends the parser, which holds references into scratch, before scratch may be
    // replaced below.
    detail::BlockParser parser(*parsed.storage_, options, parsed.definitions, scratch);
    parser.run();
    parser.emit(parsed.events, headings_only);
    steps += parser.steps();
  }
  inputs.note(source.size());
  constexpr std::size_t kMost = support::Arena::kMostSpares;
  if (scratch.capacity() > inputs.bound(kMost / kScratchPerInputByte) * kScratchPerInputByte) {
    scratch = detail::Scratch();
  }
  return parsed;
}

}  // namespace detail

Parsed parse(std::string_view source, const Options& options) {
  return detail::Runner::run(source, options, true, false);
}

Parsed parse_view(std::string_view source, const Options& options) {
  return detail::Runner::run(source, options, false, false);
}

Parsed parse_headings(std::string_view source, const Options& options) {
  return detail::Runner::run(source, options, false, true);
}

std::uint64_t steps() {
  return detail::steps;
}

}  // namespace kimbet::markdown
