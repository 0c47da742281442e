/*
 * Turns the parser's events into one compact JSON array, written straight into a string.
 * `semantic` parses the text, reserves room and hands each event to `append_event`, which picks
 * the shape by event kind and passes tags on to `append_start` or `append_end`. A brace opened
 * through `open_tagged` is closed in the function that opened it, which keeps the nesting balanced
 * across these calls. Object keys are spelled out by hand in byte order, so a new key has to go in
 * its sorted place.
 */
#include "markdown/semantic.h"

#include <charconv>

#include "markdown/parser.h"
#include "support/json_text.h"

namespace kimbet::markdown {

namespace {

using support::json::append_string;

// The names below hold no character that needs escaping, so they are written as they are.
void append_name(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += '"';
}

// Opens {"name": ; the caller writes the value and the closing brace.
void open_tagged(std::string& out, std::string_view name) {
  out += "{\"";
  out += name;
  out += "\":";
}

// An absent text becomes `null` while a present but empty one stays a string, so a reader can tell
// a bare attribute name from one with an empty value.
void append_optional(std::string& out, std::optional<std::string_view> text) {
  if (text) {
    append_string(out, *text);
  } else {
    out += "null";
  }
}

void append_alert(std::string& out, Alert alert) {
  // Indexed by the enum's value, so the order has to follow `Alert`. The null in place 0 keeps the
  // others aligned and is never read, since `None` is answered before the lookup.
  static const char* const names[] = {nullptr, "Note", "Tip", "Important", "Warning", "Caution"};
  if (alert == Alert::None) {
    out += "null";
  } else {
    append_name(out, names[static_cast<int>(alert)]);
  }
}

// Builds the name from one digit, so level 3 gives `"H3"`. The array has no terminating zero,
// hence the explicit length of 2.
void append_level(std::string& out, std::uint8_t level) {
  const char name[2] = {'H', static_cast<char>('0' + level)};
  append_name(out, std::string_view(name, 2));
}

void append_metadata(std::string& out, MetadataKind kind) {
  append_name(out, kind == MetadataKind::Yaml ? "YamlStyle" : "PlusesStyle");
}

void append_link_type(std::string& out, const Event& e) {
  // These names stand in the order of `LinkType`. `WikiLink` is its last enumerator and has no
  // entry, so it must be handled before the lookup, which would otherwise read past the end.
  static const char* const names[] = {"Inline",          "Reference",        "ReferenceUnknown",
                                      "Collapsed",       "CollapsedUnknown", "Shortcut",
                                      "ShortcutUnknown", "Autolink",         "Email"};
  if (e.link_type == LinkType::WikiLink) {
    out += e.has_pothole ? R"({"WikiLink":{"has_pothole":true}})"
                         : R"({"WikiLink":{"has_pothole":false}})";
  } else {
    append_name(out, names[static_cast<int>(e.link_type)]);
  }
}

void append_number(std::string& out, std::uint64_t value) {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so `to_chars` cannot
  // run out of room and its error code need not be checked.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_heading(std::string& out, const Event& e) {
  out += "{\"attrs\":[";
  bool first = true;
  for (const Attribute& a : e.attributes()) {
    // `std::exchange` answers the old value and stores false, so the first round writes no comma
    // and the later ones do.
    if (!std::exchange(first, false)) out += ',';
    // An attribute is a pair in an array, not an object member, so order and repeated names
    // survive: `key=a` and `flag` give `[["key","a"],["flag",null]]`.
    out += '[';
    append_string(out, a.name);
    out += ',';
    append_optional(out, a.value);
    out += ']';
  }
  out += "],\"classes\":[";
  first = true;
  for (std::string_view c : e.classes()) {
    if (!std::exchange(first, false)) out += ',';
    append_string(out, c);
  }
  out += "],\"id\":";
  append_optional(out, e.heading_id());
  out += ",\"level\":";
  append_level(out, e.level);
  out += '}';
}

// Tags with data open an object and break to the shared closing brace at the end. The default
// writes a bare string and returns, because that brace would have no partner.
void append_start(std::string& out, const Event& e) {
  const std::string_view name = tag_name(e.tag);
  switch (e.tag) {
    case TagKind::Heading:
      open_tagged(out, name);
      append_heading(out, e);
      break;
    case TagKind::BlockQuote:
      open_tagged(out, name);
      append_alert(out, e.alert);
      break;
    case TagKind::CodeBlock:
      open_tagged(out, name);
      if (e.fenced) {
        // Two objects nest here: this branch closes the inner one, the end of the function the
        // outer. The info string `cpp` gives `{"CodeBlock":{"Fenced":"cpp"}}`.
        open_tagged(out, "Fenced");
        append_string(out, e.text);
        out += '}';
      } else {
        append_name(out, "Indented");
      }
      break;
    case TagKind::List:
      open_tagged(out, name);
      // The flag decides, not the number: `start()` answers 0 both for a list that begins at 0 and
      // for an event without extra data.
      if (e.ordered) {
        append_number(out, e.start());
      } else {
        out += "null";
      }
      break;
    case TagKind::FootnoteDefinition:
      open_tagged(out, name);
      append_string(out, e.text);
      break;
    case TagKind::Table: {
      static const char* const alignments[] = {"None", "Left", "Center", "Right"};
      open_tagged(out, name);
      out += '[';
      bool first = true;
      for (Alignment a : e.alignments()) {
        if (!std::exchange(first, false)) out += ',';
        append_name(out, alignments[static_cast<int>(a)]);
      }
      out += ']';
      break;
    }
    case TagKind::Link:
    case TagKind::Image:
      open_tagged(out, name);
      out += "{\"dest_url\":";
      append_string(out, e.text);
      out += ",\"id\":";
      append_string(out, e.reference());
      out += ",\"link_type\":";
      append_link_type(out, e);
      out += ",\"title\":";
      append_string(out, e.title());
      out += '}';
      break;
    case TagKind::MetadataBlock:
      open_tagged(out, name);
      append_metadata(out, e.metadata);
      break;
    default:
      append_name(out, name);
      return;
  }
  out += '}';
}

// An end repeats less than its start: a heading gives its level, a list whether it is ordered.
// These fields are read from the end event itself, so they have to be set there too.
void append_end(std::string& out, const Event& e) {
  const std::string_view name = tag_name(e.tag);
  switch (e.tag) {
    case TagKind::Heading:
      open_tagged(out, name);
      append_level(out, e.level);
      break;
    case TagKind::List:
      open_tagged(out, name);
      out += e.ordered ? "true" : "false";
      break;
    case TagKind::BlockQuote:
      open_tagged(out, name);
      append_alert(out, e.alert);
      break;
    case TagKind::MetadataBlock:
      open_tagged(out, name);
      append_metadata(out, e.metadata);
      break;
    default:
      append_name(out, name);
      return;
  }
  out += '}';
}

}  // namespace

std::string_view tag_name(TagKind tag) {
  // The position is the enumerator's value, so a tag added to `TagKind` needs its name at the same
  // place. The views point at string literals and stay valid for the whole run.
  static constexpr std::string_view kNames[] = {"Paragraph",
                                                "Heading",
                                                "BlockQuote",
                                                "CodeBlock",
                                                "HtmlBlock",
                                                "List",
                                                "Item",
                                                "FootnoteDefinition",
                                                "Table",
                                                "TableHead",
                                                "TableRow",
                                                "TableCell",
                                                "Emphasis",
                                                "Strong",
                                                "Strikethrough",
                                                "Superscript",
                                                "Subscript",
                                                "Link",
                                                "Image",
                                                "MetadataBlock",
                                                "DefinitionList",
                                                "DefinitionListTitle",
                                                "DefinitionListDefinition"};
  return kNames[static_cast<int>(tag)];
}

std::string_view kind_name(EventKind kind) {
  // Has to follow the order of `EventKind` in the same way.
  static constexpr std::string_view kNames[] = {"Start",         "End",        "Text",
                                                "Code",          "InlineMath", "DisplayMath",
                                                "Html",          "InlineHtml", "FootnoteReference",
                                                "SoftBreak",     "HardBreak",  "Rule",
                                                "TaskListMarker"};
  return kNames[static_cast<int>(kind)];
}

void append_event(std::string& out, const Event& e) {
  const std::string_view name = kind_name(e.kind);
  switch (e.kind) {
    case EventKind::Start:
      open_tagged(out, name);
      append_start(out, e);
      out += '}';
      return;
    case EventKind::End:
      open_tagged(out, name);
      append_end(out, e);
      out += '}';
      return;
    case EventKind::SoftBreak:
    case EventKind::HardBreak:
    case EventKind::Rule:
      return append_name(out, name);
    case EventKind::TaskListMarker:
      open_tagged(out, name);
      out += e.checked ? "true}" : "false}";
      return;
    default:  // the kinds that carry a text
      open_tagged(out, name);
      append_string(out, e.text);
      out += '}';
  }
}

Result<std::string> semantic(std::string_view text) {
  // Extensions not switched on here keep their default of off, so `[!NOTE]` at the start of a
  // quote, for instance, is read as ordinary text.
  Options options;
  options.tables = options.footnotes = options.strikethrough = options.tasklists = true;
  const Parsed parsed = parse_view(text, options);
  // Room for every event's text and its tags at once: growing the reply as it is written
  // would copy it again at every doubling, into pages touched for the first time. Texts
  // that need escapes or headings with attributes can still ask for more.
  constexpr std::size_t kTagsPerEvent = 48;
  // A paragraph holding just `word` makes three events and asks for 64 + 48 + (4 + 48) + 48 = 212
  // bytes; its JSON takes 59.
  std::size_t room = 64;
  for (const Event& e : parsed.events) room += e.text.size() + kTagsPerEvent;
  std::string out;
  out.reserve(room);
  out += '[';
  bool first = true;
  // Event texts are views, so `parsed` has to live until this loop ends; the reply owns its bytes
  // and does not depend on it.
  for (const Event& e : parsed.events) {
    if (!std::exchange(first, false)) out += ',';
    append_event(out, e);
  }
  out += ']';
  return out;
}

}  // namespace kimbet::markdown
