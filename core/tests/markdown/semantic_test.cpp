// The events written as JSON text are the same, byte for byte, as the text of the value tree
// the reply was once built as, here kept as the reference.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "examples.h"
#include "markdown/parser.h"
#include "markdown/semantic.h"
#include "support/json_text.h"

namespace kimbet::markdown {
namespace {

using nlohmann::json;

// Wraps a value under its name as an object with a single key: tagged("Fenced", "rust") gives
// {"Fenced":"rust"}. Nested calls build the deeper forms, so a tag sits inside its event.
json tagged(std::string_view name, json value) {
  json out = json::object();
  out[std::string(name)] = std::move(value);
  return out;
}

// None becomes JSON null and has to be caught before the lookup, because slot 0 of the table holds
// a null pointer and not a name. The other names are found by the enum's numeric value, so the
// table must keep the order of Alert.
json alert_json(Alert alert) {
  static const char* const names[] = {nullptr, "Note", "Tip", "Important", "Warning", "Caution"};
  if (alert == Alert::None) return nullptr;
  return names[static_cast<int>(alert)];
}

json heading_level(std::uint8_t level) {
  // Adds the level to the character '0', so level 2 gives "H2". This holds for a single digit
  // only.
  const char name[3] = {'H', static_cast<char>('0' + level), '\0'};
  return name;
}

const char* metadata_name(MetadataKind kind) {
  return kind == MetadataKind::Yaml ? "YamlStyle" : "PlusesStyle";
}

json link_type_json(const Event& e) {
  static const char* const names[] = {"Inline",          "Reference",        "ReferenceUnknown",
                                      "Collapsed",       "CollapsedUnknown", "Shortcut",
                                      "ShortcutUnknown", "Autolink",         "Email"};
  // Wiki links are handled first because the table has no entry for them and they carry a flag as
  // well as a name. The cast makes the flag come out as true or false and not as a number.
  if (e.link_type == LinkType::WikiLink) {
    return tagged("WikiLink", json{{"has_pothole", static_cast<bool>(e.has_pothole)}});
  }
  return names[static_cast<int>(e.link_type)];
}

// Tags that carry data become an object keyed by the tag's name, and the rest fall through to the
// bare name as a string. The fields are read from the event according to its tag: e.text is the
// info string of a fenced block, the label of a footnote and the destination of a link.
json start_tag(const Event& e) {
  const std::string_view name = tag_name(e.tag);
  switch (e.tag) {
    case TagKind::Heading: {
      json attrs = json::array();
      for (const Attribute& a : e.attributes()) {
        // A key without a value keeps its place with a null beside it: k=v gives ["k","v"], a lone
        // k gives ["k",null].
        attrs.push_back(json::array({a.name, a.value ? json(*a.value) : json(nullptr)}));
      }
      json classes = json::array();
      for (std::string_view c : e.classes()) classes.push_back(c);
      std::optional<std::string_view> id = e.heading_id();
      // The JSON object keeps its keys sorted, so the order in which they are listed here does not
      // reach the compared text.
      return tagged(name, json{{"level", heading_level(e.level)},
                               {"id", id ? json(*id) : json(nullptr)},
                               {"classes", std::move(classes)},
                               {"attrs", std::move(attrs)}});
    }
    case TagKind::BlockQuote:
      return tagged(name, alert_json(e.alert));
    case TagKind::CodeBlock:
      return tagged(name, e.fenced ? tagged("Fenced", json(e.text)) : json("Indented"));
    case TagKind::List:
      // The start of a list carries its first number, or null for bullets, while its end carries
      // only whether it was ordered. A list from 3 opens with 3 and closes with true.
      return tagged(name, e.ordered ? json(e.start()) : json(nullptr));
    case TagKind::FootnoteDefinition:
      return tagged(name, json(e.text));
    case TagKind::Table: {
      static const char* const alignments[] = {"None", "Left", "Center", "Right"};
      json columns = json::array();
      // The alignment's numeric value picks the name, so this table has to follow the order of the
      // enum.
      for (Alignment a : e.alignments()) columns.push_back(alignments[static_cast<int>(a)]);
      return tagged(name, std::move(columns));
    }
    case TagKind::Link:
    case TagKind::Image:
      return tagged(name, json{{"link_type", link_type_json(e)},
                               {"dest_url", e.text},
                               {"title", e.title()},
                               {"id", e.reference()}});
    case TagKind::MetadataBlock:
      return tagged(name, metadata_name(e.metadata));
    default:
      return name;
  }
}

// An end repeats less than its start: a heading closes with its level alone, without id, classes
// or attributes, and code blocks, tables and links close with just their name.
json end_tag(const Event& e) {
  const std::string_view name = tag_name(e.tag);
  switch (e.tag) {
    case TagKind::Heading:
      return tagged(name, heading_level(e.level));
    case TagKind::List:
      return tagged(name, static_cast<bool>(e.ordered));
    case TagKind::BlockQuote:
      return tagged(name, alert_json(e.alert));
    case TagKind::MetadataBlock:
      return tagged(name, metadata_name(e.metadata));
    default:
      return name;
  }
}

// Gives the whole JSON form of one event: the bare kind name where there is nothing to add,
// otherwise the kind wrapped round its tag, its checked flag or its text.
json tree(const Event& e) {
  const std::string_view name = kind_name(e.kind);
  switch (e.kind) {
    case EventKind::Start:
      return tagged(name, start_tag(e));
    case EventKind::End:
      return tagged(name, end_tag(e));
    case EventKind::SoftBreak:
    case EventKind::HardBreak:
    case EventKind::Rule:
      return name;
    case EventKind::TaskListMarker:
      return tagged(name, static_cast<bool>(e.checked));
    default:
      return tagged(name, e.text);
  }
}

// The reference text of the reply: the events of the reply's options as one tree.
std::string reference(std::string_view text) {
  Options options;
  // These must be the extensions that semantic() turns on too, since the two texts are compared
  // whole and one differing option would change the events.
  options.tables = options.footnotes = options.strikethrough = options.tasklists = true;
  json out = json::array();
  for (const Event& e : parse(text, options).events) out.push_back(tree(e));
  return support::json::compact(out);
}

// Every event of every example, with every extension on: the tags the reply's options never
// make (metadata, alerts, wiki links, heading attributes) are written the same too.
void expect_events_written_alike(std::string_view text) {
  for (const Event& e : parse(text, Options::all()).events) {
    // The string starts empty for each event, so a mismatch points at that event alone. A failing
    // ASSERT_EQ leaves this helper but not the test that called it.
    std::string written;
    append_event(written, e);
    ASSERT_EQ(written, support::json::compact(tree(e))) << text;
  }
}

TEST(SemanticText, SameAsTheTreeOnEveryExample) {
  for (const char* file : {"commonmark/spec-0.31.2.txt", "commonmark/gfm-spec.txt"}) {
    const auto examples = testing::read_examples(file);
    // Without this check a file that yields no examples would pass, as the loop below would
    // compare nothing.
    ASSERT_FALSE(examples.empty()) << file;
    for (const testing::Example& example : examples) {
      ASSERT_EQ(*semantic(example.markdown), reference(example.markdown))
          << file << " example " << example.number;
      expect_events_written_alike(example.markdown);
    }
  }
}

TEST(SemanticText, SameAsTheTreeOnEscapesAndBrokenText) {
  // Control characters, quotes and ill-formed UTF-8, in text as well as in info strings,
  // destinations and titles. The bytes ED A0 80 would decode to the surrogate U+D800, F4 90 80 80
  // to 0x110000, one past the last code point, and C0 AF is a two-byte spelling of "/". The later
  // texts bring in the tags that only the full set of extensions makes.
  const std::string texts[] = {
      "a \"quoted\" \\ back\tslash\x01\x1F\x7F",
      "# \x80 lone continuation\n\n\xC3 cut \xE2\x82 short \xF0\x9F\x98",
      "\xED\xA0\x80 surrogate \xF4\x90\x80\x80 past the end \xC0\xAF overlong",
      "``` \x08\x0C\n\r\n```\n\n[l](<\x05> \"\xFF\")",
      "---\nk: v\n---\n> [!NOTE]\n> x\n\n[[a|b]] [[c]] $m$\n\n# H {#i .c k=v z}\n",
      "1. a\n\n    2. b\n\n12345678901. big\n\n999999999. start",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(*semantic(text), reference(text)) << text;
    expect_events_written_alike(text);
  }
}

}  // namespace
}  // namespace kimbet::markdown
