#pragma once
// The event stream of the Markdown parser: a flat list of start and end events for
// containers and one event per leaf, each with the half-open byte range of its source.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kimbet::markdown {

// One switch per extension of CommonMark; all off is plain CommonMark 0.31.2.
struct Options {
  bool tables = false;              // pipe tables with an alignment row
  bool footnotes = false;           // "[^label]" references and "[^label]:" definitions
  bool strikethrough = false;       // "~text~" and "~~text~~"
  bool tasklists = false;           // "[ ]" and "[x]" at the start of a list item
  bool yaml_metadata = false;       // front matter between "---" and "---" or "..."
  bool pluses_metadata = false;     // front matter between "+++" lines
  bool math = false;                // "$...$" inline and "$$...$$" display math
  bool alerts = false;              // block quotes whose first line is "[!NOTE]" and the like
  bool smart_punctuation = false;   // curly quotes, dashes and ellipses
  bool heading_attributes = false;  // "{#id .class key=value}" after a heading
  bool definition_lists = false;    // a paragraph followed by ": definition" lines
  bool superscript = false;         // "^text^"
  bool subscript = false;           // "~text~" (then "~~text~~" alone is strikethrough)
  bool wiki_links = false;          // "[[target]]" and "[[target|text]]"

  // Every extension on.
  static Options all();
};

// A half-open byte range of the source text.
struct Range {
  std::size_t begin = 0;
  std::size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

enum class TagKind : std::uint8_t {
  Paragraph,
  Heading,
  BlockQuote,
  CodeBlock,
  HtmlBlock,
  List,
  Item,
  FootnoteDefinition,
  Table,
  TableHead,
  TableRow,
  TableCell,
  Emphasis,
  Strong,
  Strikethrough,
  Superscript,
  Subscript,
  Link,
  Image,
  MetadataBlock,
  DefinitionList,
  DefinitionListTitle,
  DefinitionListDefinition,
};

enum class EventKind : std::uint8_t {
  Start,
  End,
  Text,
  Code,
  InlineMath,
  DisplayMath,
  Html,
  InlineHtml,
  FootnoteReference,
  SoftBreak,
  HardBreak,
  Rule,
  TaskListMarker,
};

enum class Alert : std::uint8_t { None, Note, Tip, Important, Warning, Caution };
enum class Alignment : std::uint8_t { None, Left, Center, Right };
enum class LinkType : std::uint8_t {
  Inline,
  Reference,
  ReferenceUnknown,
  Collapsed,
  CollapsedUnknown,
  Shortcut,
  ShortcutUnknown,
  Autolink,
  Email,
  WikiLink,
};
enum class MetadataKind : std::uint8_t { Yaml, Pluses };

// One "name" or "name=value" of a heading's attribute block.
struct Attribute {
  std::string_view name;
  std::optional<std::string_view> value;
};

// The data of a tag that few events carry.
struct TagExtra {
  std::string_view title;      // Link, Image
  std::string_view reference;  // Link, Image: the reference label as written, or empty
  std::optional<std::string_view> heading_id;
  std::span<const std::string_view> classes;
  std::span<const Attribute> attributes;
  std::span<const Alignment> alignments;  // Table: one per column
  std::uint64_t start = 0;                // List, when ordered: the first number
};

// 48 bytes: documents make many events, so the rare data lives in `extra`.
struct Event {
  EventKind kind = EventKind::Text;
  TagKind tag = TagKind::Paragraph;  // Start and End only
  std::uint8_t level = 0;            // Heading: 1-6
  Alert alert = Alert::None;         // BlockQuote
  LinkType link_type = LinkType::Inline;
  MetadataKind metadata = MetadataKind::Yaml;
  bool fenced : 1 = false;       // CodeBlock: fenced (info in `text`) or indented
  bool ordered : 1 = false;      // List: ordered, starting at start()
  bool checked : 1 = false;      // TaskListMarker
  bool has_pothole : 1 = false;  // Link, Image of type WikiLink: "[[target|text]]"
  // Leaves: the text (for FootnoteReference the label); CodeBlock: the info string;
  // FootnoteDefinition: the label; Link, Image: the destination.
  std::string_view text;
  const TagExtra* extra = nullptr;  // Link, Image, Table, ordered List, Heading with attributes
  Range range;

  std::uint64_t start() const { return extra ? extra->start : 0; }
  std::string_view title() const { return extra ? extra->title : std::string_view(); }
  std::string_view reference() const { return extra ? extra->reference : std::string_view(); }
  std::optional<std::string_view> heading_id() const {
    return extra ? extra->heading_id : std::nullopt;
  }
  std::span<const std::string_view> classes() const {
    return extra ? extra->classes : std::span<const std::string_view>();
  }
  std::span<const Attribute> attributes() const {
    return extra ? extra->attributes : std::span<const Attribute>();
  }
  std::span<const Alignment> alignments() const {
    return extra ? extra->alignments : std::span<const Alignment>();
  }
  bool is_start(TagKind t) const { return kind == EventKind::Start && tag == t; }
  bool is_end(TagKind t) const { return kind == EventKind::End && tag == t; }
};

// A link reference definition "[label]: destination 'title'".
struct Definition {
  std::string_view label;        // as written between the brackets (lines joined by "\n")
  std::string_view destination;  // escapes and entities resolved
  std::string_view title;
  Range range;  // the whole definition
};

}  // namespace kimbet::markdown
