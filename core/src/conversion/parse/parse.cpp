#include "conversion/parse/parse.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_map>

#include <unicode/utf8.h>

#include "conversion/html/import.h"
#include "conversion/model/headings.h"
#include "conversion/text/url.h"
#include "markdown/parser.h"
#include "support/arena.h"
#include "support/unicode.h"

namespace kimbet::conversion::model {

namespace {

using markdown::EventKind;
using markdown::TagKind;

bool is_space(UChar32 c) {
  return c >= 0 && support::unicode::is_white_space(static_cast<char32_t>(c));
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                        s.back() == '\r' || s.back() == '\f' || s.back() == '\v')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                        s.front() == '\r' || s.front() == '\f' || s.front() == '\v')) {
    s.remove_prefix(1);
  }
  return trim_end(s);
}

// The first and last characters of a text (U+FFFD for ill-formed bytes).
UChar32 first_char(std::string_view s) {
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
  return c < 0 ? 0xFFFD : c;
}
UChar32 last_char(std::string_view s, std::size_t end) {
  int32_t i = static_cast<int32_t>(end);
  UChar32 c;
  U8_PREV(s.data(), 0, i, c);
  return c < 0 ? 0xFFFD : c;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// The index of the End event of the container whose Start is at `start`.
std::size_t end_of(const markdown::EventList& events, std::size_t start) {
  std::size_t depth = 0;
  for (std::size_t i = start; i < events.size(); ++i) {
    if (events[i].kind == EventKind::Start) ++depth;
    if (events[i].kind == EventKind::End && --depth == 0) return i;
  }
  return events.size() - 1;
}

// A Text event whose source starts with `c` right after a backslash that is not escaped.
bool after_single_backslash(std::string_view src, const markdown::Event& e, char c) {
  std::size_t at = e.range.begin;
  return e.kind == EventKind::Text && at > 0 && at < src.size() && src[at] == c &&
         src[at - 1] == '\\' && !(at >= 2 && src[at - 2] == '\\');
}

// The closing event of "\(...\)" math opened at `open`, if the math holds.
std::optional<std::size_t> math_closer(const markdown::EventList& events, std::size_t open,
                                       std::string_view src) {
  long depth = 0;
  for (std::size_t i = open + 1; i < events.size(); ++i) {
    const markdown::Event& e = events[i];
    if (e.kind == EventKind::SoftBreak || e.kind == EventKind::HardBreak) return std::nullopt;
    if (e.kind == EventKind::Start) ++depth;
    if (e.kind == EventKind::End && --depth < 0) return std::nullopt;
    if (depth == 0 && after_single_backslash(src, e, ')')) return i;
  }
  return std::nullopt;
}

Node container(const markdown::Event& e) {
  switch (e.tag) {
    case TagKind::Heading: {
      HeadingData heading;
      heading.level = e.level;
      if (std::optional<std::string_view> id = e.heading_id()) heading.id = std::string(*id);
      for (std::string_view c : e.classes()) heading.classes.emplace_back(c);
      for (const markdown::Attribute& a : e.attributes()) {
        heading.attributes.push_back(
            Attribute{std::string(a.name),
                      a.value ? std::optional<std::string>(std::string(*a.value)) : std::nullopt});
      }
      return Node::heading(std::move(heading));
    }
    case TagKind::BlockQuote:
      return Node::block_quote(e.alert);
    case TagKind::CodeBlock:
      return Node::code_block(
          CodeBlockData{e.fenced, e.fenced ? std::string(e.text) : std::string()});
    case TagKind::List:
      return Node::list(e.ordered ? std::optional<std::uint64_t>(e.start()) : std::nullopt);
    case TagKind::FootnoteDefinition:
      return Node::footnote_definition(std::string(e.text));
    case TagKind::Table:
      return Node::table(std::vector<Alignment>(e.alignments().begin(), e.alignments().end()));
    case TagKind::Link:
    case TagKind::Image: {
      // A script URL would run when followed; the link keeps its text but goes nowhere.
      std::string destination = text::is_script_url(e.text) ? std::string() : std::string(e.text);
      return Node::link(e.tag == TagKind::Link ? Kind::Link : Kind::Image,
                        LinkData{e.link_type, std::move(destination), std::string(e.title()),
                                 std::string(e.reference())});
    }
    case TagKind::MetadataBlock:
      return Node::metadata(e.metadata);
    case TagKind::HtmlBlock:
      return Node::container(Kind::HtmlBlock);
    case TagKind::Item:
      return Node::container(Kind::Item);
    case TagKind::TableHead:
      return Node::container(Kind::TableHead);
    case TagKind::TableRow:
      return Node::container(Kind::TableRow);
    case TagKind::TableCell:
      return Node::container(Kind::TableCell);
    case TagKind::Emphasis:
      return Node::container(Kind::Emphasis);
    case TagKind::Strong:
      return Node::container(Kind::Strong);
    case TagKind::Strikethrough:
      return Node::container(Kind::Strikethrough);
    case TagKind::Superscript:
      return Node::container(Kind::Superscript);
    case TagKind::Subscript:
      return Node::container(Kind::Subscript);
    default:  // Paragraph; definition lists are not parsed for the model
      return Node::container(Kind::Paragraph);
  }
}

Node leaf(const markdown::Event& e) {
  switch (e.kind) {
    case EventKind::Code:
      return Node::leaf(Kind::Code, std::string(e.text));
    case EventKind::InlineMath:
      return Node::leaf(Kind::InlineMath, std::string(e.text));
    case EventKind::DisplayMath:
      return Node::leaf(Kind::DisplayMath, std::string(e.text));
    case EventKind::FootnoteReference:
      return Node::leaf(Kind::FootnoteReference, std::string(e.text));
    case EventKind::SoftBreak:
      return Node::leaf(Kind::SoftBreak);
    case EventKind::HardBreak:
      return Node::leaf(Kind::HardBreak);
    case EventKind::Rule:
      return Node::leaf(Kind::Rule);
    case EventKind::TaskListMarker:
      return Node::task_marker(e.checked);
    default:
      return Node::text(std::string(e.text));
  }
}

// The HTML import of each distinct raw HTML text of one document, made once: documents
// repeat the same few tags ("<br>", "<b>", "</b>") many times.
struct Imported {
  std::vector<Node> nodes;
  std::vector<messages::Message> notices;
};

class ImportMemo {
 public:
  Result<std::reference_wrapper<const Imported>> get(std::string_view html) {
    if (html.size() > kLongest) {
      scratch_.notices.clear();
      scratch_.nodes = KIMBET_TRY(html::parse(html, scratch_.notices));
      return std::cref(scratch_);
    }
    auto found = memo_.find(html);
    if (found != memo_.end()) return std::cref(found->second);
    Imported made;
    made.nodes = KIMBET_TRY(html::parse(html, made.notices));
    return std::cref(memo_.emplace(std::string(html), std::move(made)).first->second);
  }

 private:
  static constexpr std::size_t kLongest = 256;  // longer texts rarely repeat
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, Imported, Hash, std::equal_to<>> memo_;
  Imported scratch_;
};

// --- Highlights ---------------------------------------------------------------------

struct Delimiter {
  std::size_t child;
  std::size_t offset;
  bool can_open;
  bool can_close;
};

// Whether the neighbour of a text's edge reads as white space: an empty or missing
// neighbour does, a non-empty text by its own edge character, anything else does not.
bool neighbour_is_space(const std::vector<Node>& list, std::size_t child, bool before) {
  if (before ? child == 0 : child + 1 >= list.size()) return true;
  const Node& n = list[before ? child - 1 : child + 1];
  if (n.kind() != Kind::Text) return false;
  const std::string& t = n.text();
  if (t.empty()) return true;
  return is_space(before ? last_char(t, t.size()) : first_char(t));
}

void highlight_list(std::vector<Node>& list) {
  std::vector<Delimiter> delimiters;
  for (std::size_t ci = 0; ci < list.size(); ++ci) {
    if (list[ci].kind() != Kind::Text) continue;
    const std::string& t = list[ci].text();
    for (std::size_t p = t.find('='); p != std::string::npos; p = t.find('=', p)) {
      std::size_t end = p;
      while (end < t.size() && t[end] == '=') ++end;
      if (end - p == 2) {
        bool space_before = p > 0 ? is_space(last_char(t, p)) : neighbour_is_space(list, ci, true);
        bool space_after = end < t.size() ? is_space(first_char(std::string_view(t).substr(end)))
                                          : neighbour_is_space(list, ci, false);
        if (!(space_before && space_after)) {
          delimiters.push_back(Delimiter{ci, p, !space_after, !space_before});
        }
      }
      p = end;
    }
  }
  // Pairs, in order: an opener waits for the next delimiter that can close and does not
  // sit right after it.
  std::vector<std::vector<std::pair<std::size_t, bool>>> marks(list.size());
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t opener = kNone;  // index of the pending opener
  bool any = false;
  for (std::size_t i = 0; i < delimiters.size(); ++i) {
    const Delimiter& d = delimiters[i];
    if (opener == kNone) {
      if (d.can_open) opener = i;
      continue;
    }
    const Delimiter& o = delimiters[opener];
    if (d.can_close && !(d.child == o.child && d.offset == o.offset + 2)) {
      marks[o.child].emplace_back(o.offset, true);
      marks[d.child].emplace_back(d.offset, false);
      opener = kNone;
      any = true;
    }
  }
  if (!any) return;
  std::vector<Node> out;
  out.reserve(list.size() + 2 * delimiters.size());
  for (std::size_t ci = 0; ci < list.size(); ++ci) {
    if (marks[ci].empty()) {
      out.push_back(std::move(list[ci]));
      continue;
    }
    const std::string& t = list[ci].text();
    std::size_t from = 0;
    for (auto [offset, open] : marks[ci]) {
      if (offset > from) out.push_back(Node::text(t.substr(from, offset - from)));
      out.push_back(Node::leaf(Kind::InlineHtml, open ? "<mark>" : "</mark>"));
      from = offset + 2;
    }
    if (from < t.size()) out.push_back(Node::text(t.substr(from)));
  }
  list = std::move(out);
}

// The nodes that stand at the top of the events: what the document's list holds, but for
// the front matter it drops and the nodes that raw HTML imports.
std::size_t top_level_count(const markdown::EventList& events) {
  std::size_t count = 0;
  std::size_t depth = 0;
  for (const markdown::Event& e : events) {
    if (e.kind == EventKind::End) {
      --depth;
      continue;
    }
    count += depth == 0 ? 1 : 0;
    depth += e.kind == EventKind::Start ? 1 : 0;
  }
  return count;
}

// Whether an HTML block's first line opens a construct that its later lines belong to:
// a comment, processing instruction, declaration or CDATA section, or the element script,
// style, pre or textarea (the blocks that end at their closing marker, not at a blank line).
bool spans_lines(std::string_view first_line) {
  std::size_t at = first_line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return false;
  std::string lower(first_line.substr(at, 12));
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  if (lower.starts_with("<!") || lower.starts_with("<?")) return true;
  for (std::string_view tag : {"<script", "<style", "<pre", "<textarea"}) {
    if (!lower.starts_with(tag)) continue;
    char next = lower.size() > tag.size() ? lower[tag.size()] : '\n';
    if (next == ' ' || next == '\t' || next == '>' || next == '\n' || next == '\r') return true;
  }
  return false;
}

// The highlight pass over one list, when one of its texts holds "==".
void highlight_if_marked(std::vector<Node>& list) {
  for (const Node& n : list) {
    if (n.kind() == Kind::Text && n.text().find("==") != std::string::npos) {
      highlight_list(list);
      return;
    }
  }
}

// The builder's working lists: the open containers (the document's stand-in first), where
// the children of each nested one begin, and those children, waiting in one run for their
// container's end. The document's own children go straight into the result, so that no
// list of the size of the whole document is ever held twice.
//
// A thread keeps the lists, emptied, from one build to the next, so that building touches
// fresh memory only where it needs more than its recent builds did; they stay while they
// hold at most kKeptPerInputByte bytes per byte of the largest of the thread's recent
// inputs (support::Retention), and at most support::Arena::kMostSpares in all. A node
// stands for at least one byte of its source (a soft break between two one-letter texts),
// so the run holds at most one node a byte, and with its room to grow twice that: two
// nodes of room per byte keep a thread's lists through any input like its recent ones.
struct Building {
  static constexpr std::size_t kKeptPerInputByte = 2 * sizeof(Node);

  std::vector<Node> open;
  std::vector<std::size_t> marks;
  std::vector<Node> children;

  std::size_t capacity() const {
    return (open.capacity() + children.capacity()) * sizeof(Node) +
           marks.capacity() * sizeof(std::size_t);
  }
};

// The thread's Building for one build: handed out empty, and at the build's end, however
// it ends, emptied again (the nodes left in it freed) and kept or let go by its bound. One
// thread holds one lease at a time: a build never runs inside another (the HTML import it
// calls stands below it).
class BuildingLease {
 public:
  explicit BuildingLease(std::size_t input_bytes) : input_bytes_(input_bytes) {}
  BuildingLease(const BuildingLease&) = delete;
  BuildingLease& operator=(const BuildingLease&) = delete;
  ~BuildingLease() {
    Building& b = building();
    b.open.clear();
    b.marks.clear();
    b.children.clear();
    recent().note(input_bytes_);
    const std::size_t most = support::Arena::kMostSpares;
    if (b.capacity() >
        recent().bound(most / Building::kKeptPerInputByte) * Building::kKeptPerInputByte) {
      b = Building();
    }
  }

  Building& operator*() { return building(); }

 private:
  static Building& building() {
    thread_local Building kept;
    return kept;
  }
  static support::Retention& recent() {
    thread_local support::Retention inputs;
    return inputs;
  }

  std::size_t input_bytes_;
};

}  // namespace

markdown::Options parse_options() {
  markdown::Options o;
  o.tables = o.footnotes = o.strikethrough = o.tasklists = true;
  o.yaml_metadata = o.pluses_metadata = o.math = o.alerts = true;
  return o;
}

bool is_line_break(std::string_view html) {
  std::string s(trim(html));
  for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  if (s.size() < 4 || !s.starts_with("<br") || !s.ends_with(">")) return false;
  std::string_view middle = trim(std::string_view(s).substr(3, s.size() - 4));
  return middle.empty() || middle == "/";
}

void mark_highlights(std::vector<Node>& nodes) {
  for (Node& n : nodes) {
    if (n.is_container() && n.kind() != Kind::CodeBlock) mark_highlights(n.children());
  }
  highlight_list(nodes);
}

Result<std::vector<Node>> parse(std::string_view text, std::vector<messages::Message>& notices) {
  const markdown::Parsed parsed = markdown::parse_view(text, parse_options());
  const markdown::EventList& events = parsed.events;
  const std::string_view src = parsed.source();
  ImportMemo imports;
  // Headings get their anchors as they close, in document order (an anchor depends on
  // the headings before it only, and "==" marks, which the pass below turns into raw HTML,
  // never reach a slug).
  AnchorMaker anchors;
  std::size_t open_headings = 0;

  BuildingLease lease(text.size());
  std::vector<Node>& open = (*lease).open;
  std::vector<std::size_t>& marks = (*lease).marks;
  std::vector<Node>& children = (*lease).children;
  // Made at its size at once: grown by doubling, a long document's list would copy its
  // nodes at every step and take fresh memory for each.
  std::vector<Node> document;
  document.reserve(top_level_count(events));
  open.push_back(Node::container(Kind::Paragraph));
  for (std::size_t i = 0; i < events.size(); ++i) {
    const markdown::Event& e = events[i];
    // Where the next node goes: the document's list, or the run of a nested container's.
    std::vector<Node>& here = open.size() == 1 ? document : children;

    if (open.size() == 1 && e.is_start(TagKind::Paragraph)) {
      std::string_view s = trim_end(src.substr(e.range.begin, e.range.end - e.range.begin));
      if (ascii_iequals(s, "[toc]")) {
        document.push_back(Node::leaf(Kind::Html, std::string(kTocMarker)));
        i = end_of(events, i);
        continue;
      }
      if (s.size() >= 4 && s.starts_with("\\[") && s.ends_with("\\]")) {
        std::string_view inner = s.substr(2, s.size() - 4);
        if (inner.find('\n') != std::string_view::npos) {
          std::vector<Node> math;
          math.push_back(Node::leaf(Kind::DisplayMath, std::string(inner)));
          document.push_back(Node::container(Kind::Paragraph, std::move(math)));
          i = end_of(events, i);
          continue;
        }
      }
    }

    if (after_single_backslash(src, e, '(')) {
      if (std::optional<std::size_t> close = math_closer(events, i, src)) {
        std::size_t from = e.range.begin + 1;
        std::string_view content = src.substr(from, events[*close].range.begin - 1 - from);
        bool edged = !content.empty() && (is_space(first_char(content)) ||
                                          is_space(last_char(content, content.size())));
        if (!content.empty() && !edged) {
          here.push_back(Node::leaf(Kind::InlineMath, std::string(content)));
          std::string_view rest = events[*close].text;
          if (rest.size() > 1) here.push_back(Node::text(std::string(rest.substr(1))));
          i = *close;
          continue;
        }
      }
    }

    if (open.size() > kNestingLimit) return nesting_limit_error();

    switch (e.kind) {
      case EventKind::Html:
      case EventKind::InlineHtml: {
        if (is_line_break(e.text)) {
          here.push_back(Node::leaf(Kind::HardBreak));
          break;
        }
        notices.push_back(messages::Message("backend.htmlSanitized"));
        std::string_view html = e.text;
        std::string joined;
        if (e.kind == EventKind::Html && i > 0 && events[i - 1].is_start(TagKind::HtmlBlock) &&
            spans_lines(e.text)) {
          // A comment, script, style, pre or the like spread over lines is imported whole:
          // line by line, its inner lines would read as text of the document.
          joined.assign(e.text);
          for (; i + 1 < events.size() && events[i + 1].kind == EventKind::Html; ++i) {
            joined += events[i + 1].text;
            notices.push_back(messages::Message("backend.htmlSanitized"));
          }
          html = joined;
        }
        const Imported& imported = KIMBET_TRY(imports.get(html));
        notices.insert(notices.end(), imported.notices.begin(), imported.notices.end());
        std::vector<Node> nodes = imported.nodes;
        if (open_headings == 0) assign_anchors(nodes, anchors);
        // The lists inside imported nodes get their highlights here; the list they join
        // gets them when its container ends.
        for (Node& n : nodes) {
          if (n.is_container() && n.kind() != Kind::CodeBlock) mark_highlights(n.children());
        }
        std::move(nodes.begin(), nodes.end(), std::back_inserter(here));
        break;
      }
      case EventKind::Start:
        open_headings += e.tag == TagKind::Heading ? 1 : 0;
        open.push_back(container(e));
        marks.push_back(children.size());
        break;
      case EventKind::End: {
        Node done = std::move(open.back());
        open.pop_back();
        const std::size_t mark = marks.back();
        marks.pop_back();
        std::vector<Node>& parent = open.size() == 1 ? document : children;
        done.children().reserve(children.size() - mark);
        std::move(children.begin() + static_cast<std::ptrdiff_t>(mark), children.end(),
                  std::back_inserter(done.children()));
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(mark), children.end());
        if (done.kind() == Kind::MetadataBlock) break;
        // Highlights within each list as its container ends: inner lists came first.
        if (done.kind() != Kind::CodeBlock) highlight_if_marked(done.children());
        if (done.kind() == Kind::Heading && --open_headings == 0) {
          done.heading().id = anchors.next(plain(done.children()));
        }
        if (done.kind() == Kind::HtmlBlock && done.children().size() == 1 &&
            done.children()[0].kind() == Kind::HardBreak) {
          done = Node::container(Kind::Paragraph, std::move(done.children()));
        }
        parent.push_back(std::move(done));
        break;
      }
      default:
        here.push_back(leaf(e));
        break;
    }
  }

  highlight_if_marked(document);
  return document;
}

}  // namespace kimbet::conversion::model
