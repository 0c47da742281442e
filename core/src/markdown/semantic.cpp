#include "markdown/semantic.h"

#include "markdown/parser.h"

namespace kimbet::markdown {

namespace {

using nlohmann::json;

json tagged(const char* name, json value) {
  json out = json::object();
  out[name] = std::move(value);
  return out;
}

const char* tag_name(TagKind tag) {
  static const char* const names[] = {
      "Paragraph", "Heading",       "BlockQuote",  "CodeBlock",     "HtmlBlock",
      "List",      "Item",          "FootnoteDefinition",           "Table",
      "TableHead", "TableRow",      "TableCell",   "Emphasis",      "Strong",
      "Strikethrough", "Superscript", "Subscript", "Link",          "Image",
      "MetadataBlock", "DefinitionList", "DefinitionListTitle", "DefinitionListDefinition"};
  return names[static_cast<int>(tag)];
}

json alert_json(Alert alert) {
  static const char* const names[] = {nullptr, "Note", "Tip", "Important", "Warning", "Caution"};
  if (alert == Alert::None) return nullptr;
  return names[static_cast<int>(alert)];
}

json heading_level(std::uint8_t level) {
  const char name[3] = {'H', static_cast<char>('0' + level), '\0'};
  return name;
}

const char* metadata_name(MetadataKind kind) {
  return kind == MetadataKind::Yaml ? "YamlStyle" : "PlusesStyle";
}

json link_type_json(const Event& e) {
  static const char* const names[] = {"Inline",   "Reference", "ReferenceUnknown",
                                      "Collapsed", "CollapsedUnknown", "Shortcut",
                                      "ShortcutUnknown", "Autolink", "Email"};
  if (e.link_type == LinkType::WikiLink) {
    return tagged("WikiLink", json{{"has_pothole", static_cast<bool>(e.has_pothole)}});
  }
  return names[static_cast<int>(e.link_type)];
}

json start_tag(const Event& e) {
  const char* name = tag_name(e.tag);
  switch (e.tag) {
    case TagKind::Heading: {
      json attrs = json::array();
      for (const Attribute& a : e.attributes()) {
        attrs.push_back(json::array({a.name, a.value ? json(*a.value) : json(nullptr)}));
      }
      json classes = json::array();
      for (std::string_view c : e.classes()) classes.push_back(c);
      std::optional<std::string_view> id = e.heading_id();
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
      return tagged(name, e.ordered ? json(e.start()) : json(nullptr));
    case TagKind::FootnoteDefinition:
      return tagged(name, json(e.text));
    case TagKind::Table: {
      static const char* const alignments[] = {"None", "Left", "Center", "Right"};
      json columns = json::array();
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

json end_tag(const Event& e) {
  const char* name = tag_name(e.tag);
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

}  // namespace

json event_json(const Event& e) {
  switch (e.kind) {
    case EventKind::Start:
      return tagged("Start", start_tag(e));
    case EventKind::End:
      return tagged("End", end_tag(e));
    case EventKind::Text:
      return tagged("Text", e.text);
    case EventKind::Code:
      return tagged("Code", e.text);
    case EventKind::InlineMath:
      return tagged("InlineMath", e.text);
    case EventKind::DisplayMath:
      return tagged("DisplayMath", e.text);
    case EventKind::Html:
      return tagged("Html", e.text);
    case EventKind::InlineHtml:
      return tagged("InlineHtml", e.text);
    case EventKind::FootnoteReference:
      return tagged("FootnoteReference", e.text);
    case EventKind::SoftBreak:
      return "SoftBreak";
    case EventKind::HardBreak:
      return "HardBreak";
    case EventKind::Rule:
      return "Rule";
    case EventKind::TaskListMarker:
      return tagged("TaskListMarker", static_cast<bool>(e.checked));
  }
  return nullptr;
}

Result<json> semantic(std::string_view text) {
  Options options;
  options.tables = options.footnotes = options.strikethrough = options.tasklists = true;
  const Parsed parsed = parse_view(text, options);
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(parsed.events.size());
  for (const Event& e : parsed.events) out.push_back(event_json(e));
  return out;
}

}  // namespace kimbet::markdown
