/*
 * Turns a stretch of Markdown text into inline events in two stages. parse reads from left to
 * right and appends nodes to the root's list, noting emphasis runs in delimiters_ and open
 * brackets in brackets_. close_bracket and process_emphasis then wrap nodes already read into
 * links and emphasis, which makes the list a tree. emit walks that tree and, through the pieces,
 * turns buffer offsets into source ranges. Nodes and delimiters refer to each other by index,
 * because their vectors may move as they grow.
 */
#include "markdown/inlines.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace kimbet::markdown::detail {

namespace {

// A run of more than 1000 backticks is not tracked: code_span writes it as text without looking
// for a closer.
constexpr std::size_t kMaxBackticks = 1000;
// One more than the highest slot bottom_slot returns, 16.
constexpr std::size_t kBottoms = 17;

// True for an empty text as well, so the second label of "[text][]" counts as blank.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return scan::is_ascii_whitespace(c); });
}

// The openers_bottom slot of a closer: openers are told apart by the rules that decide
// whether they can match it, so that a failed search is never repeated.
std::size_t bottom_slot(char c, bool can_open, std::uint32_t length) {
  // A "_" closer of length 4 that can also open gets 2 + 3 + 1 = 6. Slots 2 to 7 belong to "_" and
  // 8 to 13 to "*"; of the characters that become delimiters, "^" is the one left for 16.
  switch (c) {
    case '"':
      return 0;
    case '\'':
      return 1;
    case '_':
      return 2 + (can_open ? 3 : 0) + length % 3;
    case '*':
      return 8 + (can_open ? 3 : 0) + length % 3;
    case '~':
      return length == 2 ? 15 : 14;
    default:
      return 16;
  }
}

}  // namespace

// Counts the bytes reserved rather than those in use, so clearing the lists for another parse does
// not lower it.
std::size_t InlineScratch::capacity() const {
  return nodes.capacity() * sizeof(InlineParser::Node) +
         links.capacity() * sizeof(InlineParser::LinkData) +
         delimiters.capacity() * sizeof(InlineParser::Delimiter) +
         brackets.capacity() * sizeof(InlineParser::Bracket) + text.capacity() +
         (stack.capacity() + backticks_seen.capacity()) * sizeof(std::uint32_t) +
         (backticks.capacity() + open_events.capacity()) * sizeof(std::size_t);
}

// The lists are references into scratch, so their memory outlives this parser and can be used
// again. Two parsers must not work on the same scratch at the same time.
InlineParser::InlineParser(const Options& options, Storage& storage,
                           const std::vector<Definition>& definitions, DefinitionIndex& index,
                           InlineScratch& scratch)
    : options_(options),
      storage_(storage),
      definitions_(definitions),
      index_(index),
      source_(storage.source_text()),
      nodes_(scratch.nodes),
      links_(scratch.links),
      delimiters_(scratch.delimiters),
      brackets_(scratch.brackets),
      backticks_(scratch.backticks),
      backticks_seen_(scratch.backticks_seen),
      scratch_(scratch.text),
      stack_(scratch.stack),
      open_events_(scratch.open_events) {
  // A byte marked here ends a plain text run and reaches the switch in parse. Characters of an
  // extension are marked only when its option is on; otherwise they are read as ordinary text.
  for (unsigned char c : std::string_view("\n\\`*_[]!<&")) special_[c] = true;
  if (options.strikethrough || options.subscript) special_[static_cast<unsigned char>('~')] = true;
  if (options.superscript) special_[static_cast<unsigned char>('^')] = true;
  if (options.math) special_[static_cast<unsigned char>('$')] = true;
  if (options.smart_punctuation) {
    for (unsigned char c : std::string_view("'\".-")) special_[c] = true;
  }
  // Indexed by run length, so length 1000 needs the one slot more.
  backticks_.assign(kMaxBackticks + 1, 0);
  backticks_seen_.clear();
}

// The hint goes back to 0 because the old one could lie beyond the end of the new pieces.
void InlineParser::use_buffer(std::string_view buffer, std::span<const Piece> pieces) {
  text_ = buffer;
  pieces_ = pieces;
  piece_hint_ = 0;
}

void InlineParser::parse(std::string_view buffer, std::size_t begin, std::size_t end,
                         std::span<const Piece> pieces, EventList& out) {
  // Cut at end but not at begin, so positions stay offsets into the whole buffer, which is what
  // the pieces are measured in.
  use_buffer(buffer.substr(0, end), pieces);
  pos_ = begin;
  nodes_.clear();
  // The root must be node 0: add, close_bracket and emit all reach it by that number.
  nodes_.push_back(Node(Kind::Root, 0, 0));
  links_.clear();
  delimiters_.clear();
  last_delim_ = kNil;
  brackets_.clear();
  html_memo_ = {};
  // Clears just the entries that earlier searches filled, which spares a pass over all 1001 slots
  // for each text.
  for (std::uint32_t length : backticks_seen_) backticks_[length] = 0;
  backticks_seen_.clear();
  backticks_scanned_ = false;
  // With these values no dollar sign is ruled out yet; math lowers them once a search has failed.
  no_math_end_after_ = scan::kNoMatch;
  no_display_math_end_after_ = scan::kNoMatch;

  while (pos_ < text_.size()) {
    // steps_ adds up the bytes searched and the nodes and delimiters visited. Nothing in the
    // parsing depends on it.
    ++steps_;
    char c = text_[pos_];
    if (!special_[static_cast<unsigned char>(c)]) {
      text_run();
      continue;
    }
    switch (c) {
      case '\n':
        newline();
        break;
      case '\\':
        backslash();
        break;
      case '`':
        code_span();
        break;
      case '*':
      case '_':
      case '~':
      case '^':
      case '\'':
      case '"':
        delimiter_run(c);
        break;
      case '[':
        open_bracket(false);
        break;
      case '!':
        // An exclamation mark matters only right before "["; elsewhere it is text.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '[') {
          open_bracket(true);
        } else {
          add_literal(pos_, pos_ + 1);
          ++pos_;
        }
        break;
      case ']':
        close_bracket();
        break;
      case '<':
        angle_bracket();
        break;
      case '&':
        ampersand();
        break;
      case '$':
        math();
        break;
      case '.':
        period();
        break;
      case '-':
        hyphens();
        break;
      default:
        add_literal(pos_, pos_ + 1);
        ++pos_;
        break;
    }
  }
  // Brackets still open here need no work, since their nodes are text already. The delimiters left
  // over are paired across the root's whole list before anything is written.
  process_emphasis(0, kNil);
  emit(out);
}

// ---------------------------------------------------------------------------------------
// Reading

void InlineParser::text_run() {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  while (pos_ < n && !special_[static_cast<unsigned char>(text_[pos_])]) ++pos_;
  // For "ab  " and a line ending, the text node ends at 2 and newline takes the two spaces into
  // its own range. At the end of the whole text the spaces are kept.
  std::size_t end = pos_;
  // Spaces at the end of a line belong to the line break, not to the text.
  if (pos_ < n && text_[pos_] == '\n') {
    while (end > start && scan::is_space_or_tab(text_[end - 1])) --end;
  }
  if (end > start) add_literal(start, end);
}

void InlineParser::newline() {
  const std::size_t at = pos_;
  // Both bytes before the line ending must be spaces for a hard break. A tab there gives a soft
  // one, although the loop below takes tabs into the range too.
  bool hard = at >= 2 && text_[at - 1] == ' ' && text_[at - 2] == ' ';
  std::size_t begin = at;
  while (begin > 0 && scan::is_space_or_tab(text_[begin - 1])) --begin;
  add(Node(hard ? Kind::HardBreak : Kind::SoftBreak, begin, at + 1));
  // The indentation of the next line is skipped and ends up in no node.
  pos_ = at + 1;
  while (pos_ < text_.size() && scan::is_space_or_tab(text_[pos_])) ++pos_;
}

void InlineParser::backslash() {
  const std::size_t next = pos_ + 1;
  if (next < text_.size() && text_[next] == '\n') {
    add(Node(Kind::HardBreak, pos_, next + 1));
    pos_ = next + 1;
    while (pos_ < text_.size() && scan::is_space_or_tab(text_[pos_])) ++pos_;
    return;
  }
  // The node starts after the backslash, which so drops out of the text: for "\*" at offset 4 the
  // node covers 5 to 6. Before a letter or a digit the backslash is not an escape and is kept as
  // text below.
  if (next < text_.size() && scan::is_ascii_punctuation(text_[next])) {
    std::uint32_t node = add_literal(next, next + 1);
    nodes_[node].escaped = true;
    pos_ = next + 1;
    return;
  }
  add_literal(pos_, next);
  pos_ = next;
}

void InlineParser::code_span() {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  std::size_t after = start;
  while (after < n && text_[after] == '`') ++after;
  const std::size_t length = after - start;

  // The closer is the next run of exactly `length` backticks. Runs met on the way are
  // remembered by length, and once a search has reached the end, an opener whose length
  // was last seen before it has no closer: every byte is searched at most once.
  std::size_t closer = scan::kNoMatch;
  if (length <= kMaxBackticks && !(backticks_scanned_ && backticks_[length] <= start)) {
    std::size_t p = after;
    for (;;) {
      const void* found = std::memchr(text_.data() + p, '`', n - p);
      if (found == nullptr) {
        backticks_scanned_ = true;
        break;
      }
      std::size_t run = static_cast<const char*>(found) - text_.data();
      steps_ += run - p + 1;
      p = run;
      while (p < n && text_[p] == '`') ++p;
      std::size_t run_length = p - run;
      if (run_length <= kMaxBackticks) {
        if (backticks_[run_length] == 0)
          backticks_seen_.push_back(static_cast<std::uint32_t>(run_length));
        backticks_[run_length] = run;
      }
      // Runs of another length belong to the content: in "``a`b``" the single backtick at 3 is
      // passed over, the run at 5 closes, and the content is "a`b".
      if (run_length == length) {
        closer = run;
        break;
      }
    }
  }
  // The whole run becomes text at once; stepping over one backtick alone would have the rest read
  // again as a shorter opener.
  if (closer == scan::kNoMatch) {
    add_literal(start, after);
    pos_ = after;
    return;
  }
  pos_ = closer + length;
  Node node(Kind::Code, start, pos_);
  std::string_view content = text_.substr(after, closer - after);
  if (content.find('\n') == std::string_view::npos) {
    std::size_t b = after;
    std::size_t e = closer;
    // One space is taken off each side, and only when both sides have one: "` a `" gives "a", "`
    // a`" keeps its space. Content made of nothing but spaces stays as it is.
    if (e - b >= 2 && text_[b] == ' ' && text_[e - 1] == ' ' && !is_blank(content)) ++b, --e;
    node.text = Str::literal(b, e);
  } else {
    // A line ending inside the code counts as a space, so the content is no longer the same as the
    // buffer and needs its own copy. scratch_ is reused by later nodes, hence the copy into
    // storage.
    scratch_.assign(content);
    std::replace(scratch_.begin(), scratch_.end(), '\n', ' ');
    std::string_view s = scratch_;
    if (s.size() >= 2 && s.front() == ' ' && s.back() == ' ' && !is_blank(s))
      s = s.substr(1, s.size() - 2);
    node.text = Str::own(storage_.copy(s));
  }
  add(node);
}

void InlineParser::delimiter_run(char c) {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  std::size_t end = start + 1;
  // Each quotation mark is a delimiter of its own, so two in a row are handled one after the
  // other, not as a run of length 2.
  if (c != '\'' && c != '"') {
    while (end < n && text_[end] == c) ++end;
  }
  pos_ = end;
  const std::size_t length = end - start;

  bool usable = true;
  // A single "~" counts when either option is on, a pair needs strikethrough, and three or more
  // are text. "^" works only alone, so "^^" is text.
  if (c == '~') {
    usable = length == 1 ? (options_.subscript || options_.strikethrough)
                         : (length == 2 && options_.strikethrough);
  } else if (c == '^') {
    usable = length == 1;
  }
  if (!usable) {
    add_literal(start, end);
    return;
  }

  char32_t before = scan::decode_before(text_, start);
  std::size_t unused;
  // The end of the text is treated as a line ending, thus as whitespace: a run standing there can
  // close but not open.
  char32_t after = end < n ? scan::decode(text_, end, &unused) : U'\n';
  bool before_space = scan::is_unicode_whitespace(before);
  bool after_space = scan::is_unicode_whitespace(after);
  bool before_punct = scan::is_unicode_punctuation(before);
  bool after_punct = scan::is_unicode_punctuation(after);
  // A run is left-flanking when it leans on what follows it and right-flanking when it leans on
  // what precedes it. In "a *b" the run is left only, in "a* b" right only, and in "a*b" both.
  bool left = !after_space && (!after_punct || before_space || before_punct);
  bool right = !before_space && (!before_punct || after_space || after_punct);
  bool can_open;
  bool can_close;
  // An underscore that leans both ways needs punctuation on its outer side. So neither run in
  // "a_b_c" opens or closes and the word stays whole, while "a*b*c" does give emphasis.
  if (c == '_') {
    can_open = left && (!right || before_punct);
    can_close = right && (!left || after_punct);
  } else if (c == '\'' || c == '"') {
    // A quotation mark inside a word, as in "don't", leans both ways and can only close. Right
    // after a closing bracket or parenthesis it may not open either.
    can_open = left && !right && before != U']' && before != U')';
    can_close = right;
  } else {
    can_open = left;
    can_close = right;
  }

  std::uint32_t node;
  // The glyph chosen here is provisional: process_emphasis sets it anew once it knows whether the
  // mark closes something or was matched as an opener. The node's range still covers the one
  // source byte.
  if (c == '\'') {
    node = add_owned("\xE2\x80\x99", start, end);  // ’ unless it opens a quotation
  } else if (c == '"') {
    node = add_owned(can_close ? "\xE2\x80\x9D" : "\xE2\x80\x9C", start, end);
  } else {
    node = add_literal(start, end);
  }
  // A run that can do neither, such as a "*" between two spaces, stays plain text and is not
  // considered again.
  if (can_open || can_close) push_delimiter(node, c, length, can_open, can_close);
}

// Reads "[[target]]" or "[[target|label]]", with "!" in front for an image. When the text does not
// fit it returns false before adding a node or moving pos_, so open_bracket can go on with an
// ordinary bracket.
bool InlineParser::wiki_link(bool image) {
  const std::size_t start = pos_;
  const std::size_t open = start + (image ? 1 : 0);
  const std::size_t n = text_.size();
  if (open + 1 >= n || text_[open] != '[' || text_[open + 1] != '[') return false;
  // The target runs to the first bracket or line ending; each search stops at the next
  // opener at the latest, so repeated openers cost no more than the text between them.
  std::size_t q = open + 2;
  while (q < n && text_[q] != '[' && text_[q] != ']' && text_[q] != '\n') ++q;
  steps_ += q - open;
  if (q + 1 >= n || text_[q] != ']' || text_[q + 1] != ']' || q == open + 2) return false;
  std::string_view content = text_.substr(open + 2, q - open - 2);
  // The first bar divides target and label. In "[[a|b]]" at offset 0, q is 5, the target is 2 to
  // 3, the label 4 to 5, and reading goes on at 7. Without a bar the target is also the label.
  std::size_t pipe = content.find('|');
  std::size_t target_end = pipe == std::string_view::npos ? q : open + 2 + pipe;
  if (target_end == open + 2) return false;
  std::size_t label_begin = pipe == std::string_view::npos ? open + 2 : target_end + 1;

  Node link(image ? Kind::Image : Kind::Link, start, q + 2);
  link.has_pothole = pipe != std::string_view::npos;
  link.link_type = LinkType::WikiLink;
  link.text = Str::literal(open + 2, target_end);
  std::uint32_t node = add(link);
  // The label becomes one text node and is not read for emphasis or code. An empty label, as in
  // "[[a|]]", leaves the link without children.
  if (label_begin < q) {
    std::uint32_t child = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(Node(Kind::Text, label_begin, q));
    append_child(node, child);
  }
  pos_ = q + 2;
  return true;
}

void InlineParser::open_bracket(bool image) {
  if (options_.wiki_links && wiki_link(image)) return;
  const std::size_t start = pos_;
  pos_ += image ? 2 : 1;
  std::uint32_t node = add_literal(start, pos_);
  // Tells the enclosing opener that its text contains a bracket. It can then no longer serve as a
  // label itself, for a footnote or for a collapsed or shortcut reference.
  if (!brackets_.empty()) brackets_.back().bracket_after = true;
  // prev_delim remembers the newest delimiter before the bracket, so that a link can later settle
  // just the delimiters inside it. position is the first byte of the bracket's text.
  brackets_.push_back(Bracket{.node = node,
                              .prev_delim = last_delim_,
                              .position = pos_,
                              .image = image,
                              .active = true,
                              .bracket_after = false});
}

void InlineParser::close_bracket() {
  const std::size_t close = pos_;
  const std::size_t after = close + 1;
  const std::size_t n = text_.size();
  pos_ = after;
  if (brackets_.empty()) {
    add_literal(close, after);
    return;
  }
  // A copy, because the entry is popped from brackets_ while its data is still needed.
  const Bracket opener = brackets_.back();
  // This opener was switched off by a link that was completed after it. It is used up here, so
  // that the next "]" meets the opener before it.
  if (!opener.active) {
    brackets_.pop_back();
    add_literal(close, after);
    return;
  }

  Node link(opener.image ? Kind::Image : Kind::Link, 0, 0);
  LinkData data;
  bool matched = false;

  // An inline link: "(destination 'title')".
  if (after < n && text_[after] == '(') {
    // For "[a](/u "t")" at offset 0 the destination is 4 to 6, the title's quotes stand at 7 and
    // 9, the title is 8 to 9, and reading goes on at 11.
    std::size_t p = scan::skip_whitespace(text_, after + 1);
    std::size_t dest_begin, dest_end;
    std::size_t dest_stop = scan::link_destination(text_, p, &dest_begin, &dest_end);
    if (dest_stop != scan::kNoMatch) {
      std::size_t t = scan::skip_whitespace(text_, dest_stop);
      // A title counts only when whitespace parts it from the destination. If the parenthesis does
      // not close properly, nothing has been changed and the reference forms below are still
      // tried.
      std::size_t title_stop = t != dest_stop ? scan::link_title(text_, t) : scan::kNoMatch;
      std::size_t q = title_stop != scan::kNoMatch ? scan::skip_whitespace(text_, title_stop) : t;
      if (q < n && text_[q] == ')') {
        link.link_type = LinkType::Inline;
        link.text = unescaped(dest_begin, dest_end);
        if (title_stop != scan::kNoMatch) data.title = unescaped(t + 1, title_stop - 1);
        pos_ = q + 1;
        matched = true;
      }
    }
  }

  // A footnote reference "[^label]", defined or not.
  if (!matched && options_.footnotes && !opener.image && !opener.bracket_after &&
      opener.position + 1 < close && text_[opener.position] == '^') {
    // For "x[^1]" the opener's position is 2, the label is 3 to 4 and the reference covers 1 to 5.
    // Whitespace in the label or too great a length leaves the brackets to the reference forms.
    std::string_view label = text_.substr(opener.position + 1, close - opener.position - 1);
    bool valid = label.size() <= scan::kMaxLabel &&
                 std::none_of(label.begin(), label.end(),
                              [](char c) { return scan::is_ascii_whitespace(c); });
    if (valid) {
      // The label's own nodes give way to the reference.
      std::uint32_t first = opener.node;
      // Every node from the opener on is a child of the root, so cutting the list before the
      // opener drops them together. Their delimiters must go as well, or process_emphasis would
      // later work on nodes that are out of the tree.
      std::uint32_t before = nodes_[first].prev;
      Node& root = nodes_[0];
      if (before == kNil) {
        root.first = kNil;
        root.last = kNil;
      } else {
        nodes_[before].next = kNil;
        root.last = before;
      }
      while (last_delim_ != opener.prev_delim) remove_delimiter(last_delim_);
      brackets_.pop_back();
      std::size_t begin = nodes_[first].begin;
      Node reference(Kind::FootnoteReference, begin, after);
      reference.text = Str::literal(opener.position + 1, close);
      add(reference);
      return;
    }
  }

  // A reference link: full "[text][label]", collapsed "[text][]" or shortcut "[text]".
  if (!matched) {
    std::size_t label_stop =
        after < n && text_[after] == '[' ? scan::link_label(text_, after) : scan::kNoMatch;
    std::size_t label_begin = 0, label_end = 0;
    bool lookup = false;
    // A second label that is not blank decides alone: if "[a][b]" has no definition for b, a is
    // not looked up instead. With "[]" or no second label, the bracket's own text is the label,
    // unless it holds another bracket.
    if (label_stop != scan::kNoMatch &&
        !is_blank(text_.substr(after + 1, label_stop - after - 2))) {
      label_begin = after + 1;
      label_end = label_stop - 1;
      link.link_type = LinkType::Reference;
      lookup = true;
    } else if (!opener.bracket_after) {
      label_begin = opener.position;
      label_end = close;
      link.link_type = label_stop != scan::kNoMatch ? LinkType::Collapsed : LinkType::Shortcut;
      lookup = true;
    }
    std::uint32_t definition;
    if (lookup &&
        match_reference(text_.substr(label_begin, label_end - label_begin), &definition)) {
      const Definition& d = definitions_[definition];
      link.text = Str::own(d.destination);
      data.title = Str::own(d.title);
      data.reference = Str::literal(label_begin, label_end);
      // A shortcut ends at its own "]"; the other two forms also consume the second pair of
      // brackets.
      pos_ = link.link_type == LinkType::Shortcut ? after : label_stop;
      matched = true;
    }
  }

  // The opening bracket stays as the text it already is, and reading resumes right after "]", so a
  // following "[b]" gets its own chance.
  if (!matched) {
    brackets_.pop_back();
    pos_ = after;
    add_literal(close, after);
    return;
  }

  // The link takes the place of its opening bracket and holds everything after it.
  const std::uint32_t opener_node = opener.node;
  link.begin = nodes_[opener_node].begin;
  link.end = pos_;
  link.link = static_cast<std::uint32_t>(links_.size());
  links_.push_back(data);
  std::uint32_t node = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(link);
  // These references are taken after the push_back above, which may have moved the nodes.
  Node& o = nodes_[opener_node];
  Node& l = nodes_[node];
  Node& root = nodes_[0];
  l.prev = o.prev;
  if (o.prev == kNil) {
    root.first = node;
  } else {
    nodes_[o.prev].next = node;
  }
  // The nodes after the opener, up to the end of the root's list, become the link's children. An
  // opener with nothing after it gives a link with empty text. The opener's own node is left out
  // of the tree.
  if (o.next != kNil) {
    l.first = o.next;
    l.last = root.last;
    nodes_[o.next].prev = kNil;
  }
  root.last = node;
  // Emphasis inside the link is settled now, with the delimiters before the bracket out of reach.
  // In "*[a*](u)" the star inside therefore cannot close the one outside and stays text.
  process_emphasis(node, opener.prev_delim);
  brackets_.pop_back();
  // Links may not contain links: earlier link openers can no longer form one.
  if (!opener.image) {
    for (auto it = brackets_.rbegin(); it != brackets_.rend(); ++it) {
      ++steps_;
      if (it->image) continue;
      // The link openers before an inactive one were switched off together with it, so the walk
      // can stop. Image openers are passed over, as an image may contain a link.
      if (!it->active) break;
      it->active = false;
    }
  }
}

// Tries the readings in turn: a URI, an e-mail address, then an HTML tag. When none fits, the "<"
// alone becomes text and the bytes after it are read normally.
void InlineParser::angle_bracket() {
  const std::size_t start = pos_;
  std::size_t end = scan::uri_autolink(text_, start);
  LinkType type = LinkType::Autolink;
  if (end == scan::kNoMatch) {
    end = scan::email_autolink(text_, start);
    type = LinkType::Email;
  }
  if (end != scan::kNoMatch) {
    Str address;
    std::string_view inner = text_.substr(start + 1, end - start - 2);
    // Without an "&" there is nothing to decode and the address can point into the buffer;
    // otherwise the decoded form is stored on its own.
    if (inner.find('&') == std::string_view::npos) {
      address = Str::literal(start + 1, end - 1);
    } else {
      scratch_.clear();
      scan::decode_entities(inner, scratch_);
      address = Str::own(storage_.copy(scratch_));
    }
    Node link(Kind::Link, start, end);
    link.link_type = type;
    link.text = address;
    std::uint32_t node = add(link);
    // The address is shown as the link's text too. Its range leaves out the angle brackets, which
    // belong to the link's range.
    Node text(Kind::Text, start + 1, end - 1);
    text.text = address;
    auto child = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(text);
    append_child(node, child);
    pos_ = end;
    return;
  }
  end = scan::inline_html(text_, start, html_memo_);
  if (end != scan::kNoMatch) {
    add(Node(Kind::Html, start, end));
    pos_ = end;
    return;
  }
  add_literal(start, start + 1);
  ++pos_;
}

void InlineParser::ampersand() {
  const std::size_t start = pos_;
  scratch_.clear();
  std::size_t end = scan::entity(text_, start, scratch_);
  if (end == scan::kNoMatch) {
    add_literal(start, start + 1);
    ++pos_;
    return;
  }
  // For "&amp;" the text is "&" while the range still covers the five source bytes. The copy is
  // needed because scratch_ is overwritten by the next user.
  add_owned(storage_.arena.copy(scratch_), start, end);
  pos_ = end;
}

void InlineParser::math() {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  if (start + 1 < n && text_[start + 1] == '$') {
    // "$$...$$": display math, which may span lines.
    std::size_t close = scan::kNoMatch;
    // Once no "$$" was found from some offset on, none can follow a later opener either, so later
    // ones are not searched again. This keeps a text full of openers from being scanned over and
    // over.
    if (start + 2 < no_display_math_end_after_) {
      std::size_t found = text_.find("$$", start + 2);
      if (found == std::string_view::npos) {
        no_display_math_end_after_ = start + 2;
      } else {
        close = found;
      }
    }
    // In "$$$$" the closer follows at once. Empty math is refused: the first pair becomes text and
    // the second pair is read as an opener of its own.
    if (close == scan::kNoMatch || close == start + 2) {
      add_literal(start, start + 2);
      pos_ = start + 2;
      return;
    }
    Node node(Kind::DisplayMath, start, close + 2);
    node.text = Str::literal(start + 2, close);
    add(node);
    pos_ = close + 2;
    return;
  }
  // "$...$": the opener is followed by a non-space, the closer preceded by a non-space
  // (and no backslash), followed by no digit, and no half of "$$".
  std::size_t close = scan::kNoMatch;
  if (start + 1 < n && !scan::is_ascii_whitespace(text_[start + 1]) &&
      start + 1 < no_math_end_after_) {
    // Starts two bytes on, so the content has at least one character. In "$5 and $6" the second
    // sign follows a space and cannot close; the search fails, and when that sign is read as an
    // opener it is ruled out without a new search.
    for (std::size_t q = start + 2; q < n; ++q) {
      const std::size_t from = q;
      q = text_.find('$', q);
      steps_ += (q == std::string_view::npos ? n : q) - from + 1;
      if (q == std::string_view::npos) break;
      char before = text_[q - 1];
      char after = q + 1 < n ? text_[q + 1] : '\n';
      if (!scan::is_ascii_whitespace(before) && before != '\\' && before != '$' && after != '$' &&
          !scan::is_ascii_digit(after)) {
        close = q;
        break;
      }
    }
    if (close == scan::kNoMatch) no_math_end_after_ = start + 1;
  }
  if (close == scan::kNoMatch) {
    add_literal(start, start + 1);
    ++pos_;
    return;
  }
  Node node(Kind::InlineMath, start, close + 1);
  node.text = Str::literal(start + 1, close);
  add(node);
  pos_ = close + 1;
}

void InlineParser::period() {
  const std::size_t start = pos_;
  // Takes three dots at a time: four dots give an ellipsis and then a full stop.
  if (text_.substr(start, 3) == "...") {
    add_owned("\xE2\x80\xA6", start, start + 3);
    pos_ = start + 3;
    return;
  }
  add_literal(start, start + 1);
  ++pos_;
}

void InlineParser::hyphens() {
  const std::size_t start = pos_;
  std::size_t end = start;
  while (end < text_.size() && text_[end] == '-') ++end;
  pos_ = end;
  const std::size_t count = end - start;
  if (count == 1) {
    add_literal(start, end);
    return;
  }
  // All em dashes when the count allows, else all en dashes, else em dashes with one or
  // two en dashes at the end.
  std::size_t em, en;
  // 6 hyphens give two em dashes, 4 give two en dashes, 5 give one of each, and 7 give one em and
  // two en dashes. The last branch is reached with 7 at the least, so the subtraction cannot wrap.
  if (count % 3 == 0) {
    em = count / 3, en = 0;
  } else if (count % 2 == 0) {
    em = 0, en = count / 2;
  } else if (count % 3 == 2) {
    em = (count - 2) / 3, en = 1;
  } else {
    em = (count - 4) / 3, en = 2;
  }
  scratch_.clear();
  for (std::size_t i = 0; i < em; ++i) scratch_ += "\xE2\x80\x94";
  for (std::size_t i = 0; i < en; ++i) scratch_ += "\xE2\x80\x93";
  add_owned(storage_.arena.copy(scratch_), start, end);
}

// ---------------------------------------------------------------------------------------
// The tree

std::uint32_t InlineParser::add(Node node) {
  auto index = static_cast<std::uint32_t>(nodes_.size());
  // root is used only before the push_back below, which may move the nodes and leave the reference
  // dangling.
  Node& root = nodes_[0];
  node.prev = root.last;
  node.next = kNil;
  if (root.last == kNil) {
    root.first = index;
  } else {
    nodes_[root.last].next = index;
  }
  root.last = index;
  nodes_.push_back(node);
  return index;
}

std::uint32_t InlineParser::add_literal(std::size_t begin, std::size_t end) {
  return add(Node(Kind::Text, begin, end));
}

std::uint32_t InlineParser::add_owned(std::string_view bytes, std::size_t begin, std::size_t end) {
  Node node(Kind::Text, begin, end);
  node.text = Str::own(bytes);
  return add(node);
}

// The child must already be in nodes_ and in no list, since its links are overwritten. Unlike add,
// this does not touch the root unless it is the owner.
void InlineParser::append_child(std::uint32_t owner, std::uint32_t child) {
  Node& o = nodes_[owner];
  Node& c = nodes_[child];
  c.prev = o.last;
  c.next = kNil;
  if (o.last == kNil) {
    o.first = child;
  } else {
    nodes_[o.last].next = child;
  }
  o.last = child;
}

// Nodes do not know their parent, so the caller must name the right owner; its first or last link
// changes when the node stood at an end. The node stays in nodes_, which keeps the other indices
// valid.
void InlineParser::unlink(std::uint32_t owner, std::uint32_t node) {
  Node& n = nodes_[node];
  Node& o = nodes_[owner];
  if (n.prev == kNil) {
    o.first = n.next;
  } else {
    nodes_[n.prev].next = n.next;
  }
  if (n.next == kNil) {
    o.last = n.prev;
  } else {
    nodes_[n.next].prev = n.prev;
  }
  n.prev = n.next = kNil;
}

InlineParser::Str InlineParser::unescaped(std::size_t begin, std::size_t end) {
  std::string_view raw = text_.substr(begin, end - begin);
  // Most of the work is avoided when the text has nothing to unescape: it stays a range of the
  // buffer and no bytes are copied.
  if (!scan::may_need_unescape(raw)) return Str::literal(begin, end);
  scratch_.clear();
  scan::unescape(raw, scratch_);
  return Str::own(storage_.copy(scratch_));
}

// ---------------------------------------------------------------------------------------
// Delimiters

void InlineParser::push_delimiter(std::uint32_t node, char c, std::size_t length, bool can_open,
                                  bool can_close) {
  // The entries form a doubly linked list in reading order, with last_delim_ as its end. Their
  // position is fixed here and does not change when characters are used up later.
  auto index = static_cast<std::uint32_t>(delimiters_.size());
  delimiters_.push_back(Delimiter{.node = node,
                                  .prev = last_delim_,
                                  .next = kNil,
                                  .position = nodes_[node].begin,
                                  .length = static_cast<std::uint32_t>(length),
                                  .c = c,
                                  .can_open = can_open,
                                  .can_close = can_close});
  if (last_delim_ != kNil) delimiters_[last_delim_].next = index;
  last_delim_ = index;
}

void InlineParser::remove_delimiter(std::uint32_t index) {
  // The entry is taken out of the chain but stays in the vector with its own links, so the indices
  // of the others hold. Its text node is not touched and remains visible.
  Delimiter& d = delimiters_[index];
  if (d.next == kNil) {
    last_delim_ = d.prev;
  } else {
    delimiters_[d.next].prev = d.prev;
  }
  if (d.prev != kNil) delimiters_[d.prev].next = d.next;
}

// CommonMark's "process emphasis": pairs closers with the nearest matching opener above
// `bottom`, with one lower bound per kind of closer so that the whole is linear.
void InlineParser::process_emphasis(std::uint32_t owner, std::uint32_t bottom) {
  // Each slot holds a buffer offset below which no opener for that kind of closer is left.
  // Starting at 0 rules nothing out.
  std::size_t openers_bottom[kBottoms] = {};
  std::uint32_t closer = kNil;
  // Walks back to the oldest delimiter above bottom, because closers must be taken from left to
  // right.
  for (std::uint32_t d = last_delim_; d != kNil && d != bottom; d = delimiters_[d].prev) {
    ++steps_;
    closer = d;
  }

  while (closer != kNil) {
    ++steps_;
    // A copy of the entry as it stands now; its next link is still needed after the delimiter has
    // been taken out of the chain.
    const Delimiter cl = delimiters_[closer];
    if (!cl.can_close) {
      closer = cl.next;
      continue;
    }
    const std::size_t slot = bottom_slot(cl.c, cl.can_open, cl.length);
    std::uint32_t opener = cl.prev;
    bool found = false;
    while (opener != kNil && opener != bottom &&
           delimiters_[opener].position >= openers_bottom[slot]) {
      ++steps_;
      const Delimiter& op = delimiters_[opener];
      if (op.can_open && op.c == cl.c) {
        bool compatible = true;
        // In "*a**b*" the middle run can open and close, and 1 + 2 = 3, so it does not close the
        // first star, which is matched by the last one. The lengths are those of the whole runs as
        // read, not what is left of them.
        if (cl.c == '*' || cl.c == '_') {
          // Rule of three: an interior run's lengths must not add up to a multiple of 3.
          compatible = !((cl.can_open || op.can_close) && cl.length % 3 != 0 &&
                         (op.length + cl.length) % 3 == 0);
        } else if (cl.c == '~') {
          compatible = op.length == cl.length;
        }
        if (compatible) {
          found = true;
          break;
        }
      }
      opener = op.prev;
    }

    const std::uint32_t old_closer = closer;
    switch (cl.c) {
      case '*':
      case '_':
        if (found) {
          // The lengths left are measured on the text nodes, which shrink with each match.
          // "***a***" first uses two characters of each side for strong, then comes round with one
          // left on each for emphasis around it.
          std::size_t left = nodes_[delimiters_[opener].node].text.end -
                             nodes_[delimiters_[opener].node].text.begin;
          std::size_t right = nodes_[cl.node].text.end - nodes_[cl.node].text.begin;
          std::size_t use = left >= 2 && right >= 2 ? 2 : 1;
          closer = insert_container(owner, opener, closer, use == 2 ? Kind::Strong : Kind::Emphasis,
                                    use);
        } else {
          closer = cl.next;
        }
        break;
      case '~':
        if (found) {
          // A single "~" means subscript when that option is on, and strikethrough otherwise; a
          // pair is strikethrough.
          Kind kind = cl.length == 1 && options_.subscript ? Kind::Subscript : Kind::Strikethrough;
          closer = insert_container(owner, opener, closer, kind, cl.length);
        } else {
          closer = cl.next;
        }
        break;
      case '^':
        if (found) {
          closer = insert_container(owner, opener, closer, Kind::Superscript, 1);
        } else {
          closer = cl.next;
        }
        break;
      default: {  // quotation marks
        bool single = cl.c == '\'';
        // An unmatched closer gets the closing glyph too, which is what makes an apostrophe right.
        // A match changes the opener's glyph; no container is made, so the quoted nodes stay where
        // they are.
        nodes_[cl.node].text = Str::own(single ? "\xE2\x80\x99" : "\xE2\x80\x9D");
        closer = cl.next;
        if (found) {
          nodes_[delimiters_[opener].node].text =
              Str::own(single ? "\xE2\x80\x98" : "\xE2\x80\x9C");
          remove_delimiter(opener);
          remove_delimiter(old_closer);
        }
        break;
      }
    }
    if (!found) {
      // Later closers of the same slot stop their search here, as everything before was tried in
      // vain. A closer that can also open stays in the chain to serve as an opener; any other is
      // dropped.
      openers_bottom[slot] = cl.position;
      if (!cl.can_open) remove_delimiter(old_closer);
    }
  }
  while (last_delim_ != kNil && last_delim_ != bottom) remove_delimiter(last_delim_);
}

// Wraps what lies between two matched runs and returns the closer to look at next: the same one
// while it has characters left, otherwise the one after it. Both runs' nodes must be children of
// owner.
std::uint32_t InlineParser::insert_container(std::uint32_t owner, std::uint32_t opener,
                                             std::uint32_t closer, Kind kind, std::size_t use) {
  const std::uint32_t opener_node = delimiters_[opener].node;
  const std::uint32_t closer_node = delimiters_[closer].node;
  {
    // In "*a*" the opener's end moves from 1 to 0 and the closer's start from 2 to 3. The
    // container made from these two offsets covers 0 to 3, so its range includes the markers.
    Node& o = nodes_[opener_node];
    Node& c = nodes_[closer_node];
    // The opener gives up its last characters, the closer its first ones.
    o.end -= use;
    o.text.end -= use;
    c.begin += use;
    c.text.begin += use;
  }
  // Delimiters between the two can no longer pair with anything outside the new container, so they
  // are dropped and stay text.
  for (std::uint32_t d = delimiters_[closer].prev; d != kNil && d != opener;) {
    ++steps_;
    std::uint32_t prev = delimiters_[d].prev;
    remove_delimiter(d);
    d = prev;
  }

  auto container = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(Node(kind, nodes_[opener_node].end, nodes_[closer_node].begin));
  // Fetched again after the push_back, which may have moved the nodes.
  Node& o = nodes_[opener_node];
  Node& c = nodes_[closer_node];
  Node& e = nodes_[container];
  // Hands the run of siblings between the two markers over to the container and closes it off at
  // both ends. If nothing lies between them, the container stays empty.
  if (o.next != closer_node) {
    e.first = o.next;
    e.last = c.prev;
    nodes_[e.first].prev = kNil;
    nodes_[e.last].next = kNil;
  }
  o.next = container;
  e.prev = opener_node;
  e.next = closer_node;
  c.prev = container;

  // A marker whose characters are all used would leave an empty text, so its node and delimiter
  // go. With characters left, it stays a candidate for a further match.
  if (o.text.end == o.text.begin) {
    unlink(owner, opener_node);
    remove_delimiter(opener);
  }
  if (c.text.end == c.text.begin) {
    // Read before the removal, so the walk can go on from the delimiter after this one.
    std::uint32_t next = delimiters_[closer].next;
    unlink(owner, closer_node);
    remove_delimiter(closer);
    return next;
  }
  return closer;
}

bool InlineParser::match_reference(std::string_view label, std::uint32_t* definition) {
  // An overlong label is refused before the lookup, which bounds the cost of a wide pair of
  // brackets.
  if (index_.empty() || label.size() > scan::kMaxLabel) return false;
  std::optional<std::uint32_t> found = index_.find(label);
  if (!found) return false;
  *definition = *found;
  return true;
}

// ---------------------------------------------------------------------------------------
// Writing events

std::size_t InlineParser::piece_of(std::size_t at) const {
  if (pieces_.size() == 1) return 0;
  // Lookups mostly move forward a line at a time (definitions are read in order): the
  // piece found last and the one after it come before a search of all the pieces.
  auto holds = [&](std::size_t piece) {
    // A piece reaches up to the start of the next one, and the last has no upper limit.
    return pieces_[piece].buffer <= at &&
           (piece + 1 == pieces_.size() || at < pieces_[piece + 1].buffer);
  };
  if (holds(piece_hint_)) return piece_hint_;
  if (piece_hint_ + 1 < pieces_.size() && holds(piece_hint_ + 1)) return ++piece_hint_;
  // Finds the first piece that starts after the offset and steps back one. With pieces at 0, 10
  // and 25, offset 12 finds the third and gives index 1. The offset must not lie before the first
  // piece.
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                             [](std::size_t value, const Piece& p) { return value < p.buffer; });
  piece_hint_ = static_cast<std::size_t>(it - pieces_.begin()) - 1;
  return piece_hint_;
}

std::size_t InlineParser::source_of(std::size_t at) const {
  // With a piece at buffer offset 10 and source offset 14, buffer offset 12 is source offset 16.
  const Piece& p = pieces_[piece_of(at)];
  return p.source + (at - p.buffer);
}

Range InlineParser::source_range(std::size_t begin, std::size_t end) const {
  // The end is mapped through the last byte, since the end itself may be the start of the next
  // piece. With pieces 0 to source 2 and 10 to source 14, the range 5 to 10 becomes 7 to 12;
  // mapping 10 directly would give 14 and take in bytes outside the text.
  std::size_t b = source_of(begin);
  return Range{b, end > begin ? source_of(end - 1) + 1 : b};
}

std::string_view InlineParser::stable_text(std::size_t begin, std::size_t end) {
  if (end <= begin) return {};
  std::size_t first = piece_of(begin);
  std::size_t source_begin = pieces_[first].source + (begin - pieces_[first].buffer);
  // Text within one piece lies unbroken in the source and can be a view of it. Across pieces a
  // view will do if the bytes happen to agree there; otherwise they are copied. The result does
  // not point into text_ in either case.
  bool one_piece = first + 1 >= pieces_.size() || end <= pieces_[first + 1].buffer;
  if (one_piece ||
      (source_begin + (end - begin) <= source_.size() &&
       std::memcmp(source_.data() + source_begin, text_.data() + begin, end - begin) == 0)) {
    return storage_.source_view(source_begin, end - begin);
  }
  return storage_.copy(text_.substr(begin, end - begin));
}

std::string_view InlineParser::resolve(const Str& str) {
  if (!str.owned()) return stable_text(str.begin, str.end);
  return str.bytes();
}

void InlineParser::emit_text(const Node& first, std::size_t end, EventList& out) {
  // Writes one event for each piece the text touches, because the source may have other bytes
  // between pieces. With pieces at 0 and 10, the text 6 to 14 becomes 6 to 10 and 10 to 14.
  std::size_t b = first.text.begin;
  std::size_t k = piece_of(b);
  while (b < end) {
    std::size_t piece_end = k + 1 < pieces_.size() ? pieces_[k + 1].buffer : end;
    std::size_t stop = std::min(end, piece_end);
    std::size_t source = pieces_[k].source + (b - pieces_[k].buffer);
    Event event;
    event.kind = EventKind::Text;
    event.text = storage_.source_view(source, stop - b);
    event.range = Range{source, source + (stop - b)};
    out.push_back(event);
    b = stop;
    ++k;
  }
}

void InlineParser::emit(EventList& out) {
  auto tag_event = [&](const Node& n, EventKind kind) {
    Event event;
    event.kind = kind;
    event.range = source_range(n.begin, n.end);
    switch (n.kind) {
      case Kind::Emphasis:
        event.tag = TagKind::Emphasis;
        break;
      case Kind::Strong:
        event.tag = TagKind::Strong;
        break;
      case Kind::Strikethrough:
        event.tag = TagKind::Strikethrough;
        break;
      case Kind::Superscript:
        event.tag = TagKind::Superscript;
        break;
      case Kind::Subscript:
        event.tag = TagKind::Subscript;
        break;
      default:
        event.tag = n.kind == Kind::Image ? TagKind::Image : TagKind::Link;
        event.link_type = n.link_type;
        event.has_pothole = n.has_pothole;
        break;
    }
    return event;
  };

  stack_.clear();
  open_events_.clear();
  // Walks the tree without recursion, so deep nesting uses no call stack. stack_ holds the
  // containers that are open and open_events_ the place of each one's start event in out; both
  // grow and shrink together.
  std::uint32_t cur = nodes_[0].first;
  for (;;) {
    ++steps_;
    if (cur == kNil) {
      if (stack_.empty()) break;
      std::uint32_t done = stack_.back();
      stack_.pop_back();
      // An end event repeats the data of its start event.
      Event end = out[open_events_.back()];
      open_events_.pop_back();
      end.kind = EventKind::End;
      out.push_back(end);
      // Goes on with the sibling of the container just closed.
      cur = nodes_[done].next;
      continue;
    }
    const Node& n = nodes_[cur];
    switch (n.kind) {
      case Kind::Text: {
        // Text with bytes of its own, such as a decoded entity or a dash, gets its own event, as
        // its bytes differ from the source it covers.
        if (n.text.owned()) {
          Event event;
          event.kind = EventKind::Text;
          event.text = n.text.bytes();
          event.range = source_range(n.begin, n.end);
          out.push_back(event);
          break;
        }
        // Neighbouring literal texts are written as one, unless an escape starts anew.
        std::uint32_t last = cur;
        // Joins nodes that touch in the buffer: "a]b" is read as three text nodes and leaves as
        // one event. The links of the tree stay unchanged.
        while (nodes_[last].next != kNil) {
          ++steps_;
          const Node& next = nodes_[nodes_[last].next];
          if (next.kind != Kind::Text || next.text.owned() || next.escaped ||
              next.text.begin != nodes_[last].text.end) {
            break;
          }
          last = nodes_[last].next;
        }
        emit_text(n, nodes_[last].text.end, out);
        cur = nodes_[last].next;
        continue;
      }
      case Kind::Code:
      case Kind::InlineMath:
      case Kind::DisplayMath:
      case Kind::Html:
      case Kind::FootnoteReference: {
        Event event;
        event.kind = n.kind == Kind::Code          ? EventKind::Code
                     : n.kind == Kind::InlineMath  ? EventKind::InlineMath
                     : n.kind == Kind::DisplayMath ? EventKind::DisplayMath
                     : n.kind == Kind::Html        ? EventKind::InlineHtml
                                                   : EventKind::FootnoteReference;
        event.text = resolve(n.text);
        event.range = source_range(n.begin, n.end);
        out.push_back(event);
        break;
      }
      case Kind::SoftBreak:
      case Kind::HardBreak: {
        Event event;
        event.kind = n.kind == Kind::SoftBreak ? EventKind::SoftBreak : EventKind::HardBreak;
        event.range = source_range(n.begin, n.end);
        out.push_back(event);
        break;
      }
      case Kind::Root:
        break;
      default: {
        Event start = tag_event(n, EventKind::Start);
        if (n.kind == Kind::Link || n.kind == Kind::Image) {
          start.text = resolve(n.text);
          // A title and a label are recorded by close_bracket alone; wiki links and autolinks are
          // added without an entry in links_.
          if (n.link != kNil) {
            TagExtra& extra = storage_.extra();
            extra.title = resolve(links_[n.link].title);
            extra.reference = resolve(links_[n.link].reference);
            start.extra = &extra;
          }
        }
        out.push_back(start);
        // A container with children gets its end event when its list runs out above; an empty one
        // gets it right here.
        if (n.first != kNil) {
          stack_.push_back(cur);
          open_events_.push_back(out.size() - 1);
          cur = n.first;
          continue;
        }
        Event end = start;
        end.kind = EventKind::End;
        out.push_back(end);
        break;
      }
    }
    cur = n.next;
  }
}

}  // namespace kimbet::markdown::detail
