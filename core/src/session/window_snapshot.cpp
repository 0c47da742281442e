#include "session/window_snapshot.h"

#include <array>
#include <cmath>
#include <iterator>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/enums.h"
#include "config/value_reader.h"
#include "json/reader.h"
#include "support/json_text.h"
#include "support/utf8.h"

namespace kimbet::session {
namespace {

using config::read_record;
using config::RecordShape;
using config::ValueReader;
using json::Value;

Result<double> read_float(const ValueReader& reader, const Value& value) {
  if (!value.is_number()) return reader.invalid_type(value, "f64");
  return value.as_double();
}

Result<std::filesystem::path> read_path(const ValueReader& reader, const Value& value) {
  if (!value.is_string()) return reader.invalid_type(value, "path string");
  return std::filesystem::path(value.string);
}

// Null is the empty value; anything else is read as the field's type.
template <class T, class Read>
Status read_optional(const Value& value, std::optional<T>& out, Read read) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  out = KIMBET_TRY(read());
  return {};
}

constexpr std::array<std::string_view, 7> kLocationKeys = {
    "sourceAnchor", "sourceHead", "writingAnchor", "writingHead",
    "sourceScroll", "writingScroll", "offset"};

Status read_location_field(const ValueReader& reader, const Value& value, std::size_t index,
                           EditorLocation& out) {
  switch (index) {
    case 0: out.source_anchor = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    case 1: out.source_head = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    case 2: out.writing_anchor = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    case 3: out.writing_head = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
    case 4: out.source_scroll = KIMBET_TRY(read_float(reader, value)); break;
    case 5: out.writing_scroll = KIMBET_TRY(read_float(reader, value)); break;
    default: out.offset = KIMBET_TRY(reader.unsigned_number<std::uint64_t>(value)); break;
  }
  return {};
}

// Every field of a location may be absent; an array may stop anywhere.
constexpr RecordShape kLocation = {.expected = "struct EditorLocation",
                                   .keys = kLocationKeys,
                                   .array = config::ArrayForm::Counted};

constexpr std::array<std::string_view, 7> kTabKeys = {"key",  "path",     "recoveryId", "name",
                                                      "mode", "location", "readOnly"};

Status read_tab_field(const ValueReader& reader, const Value& value, std::size_t index,
                      TabSnapshot& out) {
  switch (index) {
    case 0: out.key = KIMBET_TRY(reader.string(value)); break;
    case 1: return read_optional(value, out.path, [&] { return read_path(reader, value); });
    case 2: return read_optional(value, out.recovery_id, [&] { return reader.string(value); });
    case 3: out.name = KIMBET_TRY(reader.string(value)); break;
    case 4: out.mode = KIMBET_TRY(config::read<config::EditorMode>(reader, value)); break;
    case 5:
      out.location = KIMBET_TRY(read_record(reader, value, kLocation, read_location_field));
      break;
    default: out.read_only = KIMBET_TRY(reader.boolean(value)); break;
  }
  return {};
}

// "key", "name", "mode" and "location" are required; the array form needs six elements.
constexpr RecordShape kTab = {.expected = "struct TabSnapshot",
                              .keys = kTabKeys,
                              .required = config::field_set({0, 3, 4, 5}),
                              .array = config::ArrayForm::Counted,
                              .array_minimum = 6};

Result<std::vector<TabSnapshot>> read_tabs(const ValueReader& reader, const Value& value) {
  return reader.sequence(
      value, [&](const Value& item) { return read_record(reader, item, kTab, read_tab_field); });
}

constexpr std::array<std::string_view, 8> kWindowKeys = {"id",    "workspace", "tabs", "active",
                                                         "width", "height",    "x",    "y"};

Status read_window_field(const ValueReader& reader, const Value& value, std::size_t index,
                         WindowSnapshot& out) {
  switch (index) {
    case 0: out.id = KIMBET_TRY(reader.string(value)); break;
    case 1: return read_optional(value, out.workspace, [&] { return read_path(reader, value); });
    case 2: out.tabs = KIMBET_TRY(read_tabs(reader, value)); break;
    case 3: out.active = KIMBET_TRY(reader.string(value)); break;
    case 4: out.width = KIMBET_TRY(read_float(reader, value)); break;
    case 5: out.height = KIMBET_TRY(read_float(reader, value)); break;
    case 6: return read_optional(value, out.x, [&] { return read_float(reader, value); });
    default: return read_optional(value, out.y, [&] { return read_float(reader, value); });
  }
  return {};
}

// Every field of a window may be absent; an array may stop anywhere.
constexpr RecordShape kWindow = {.expected = "struct WindowSnapshot",
                                 .keys = kWindowKeys,
                                 .array = config::ArrayForm::Counted};

// The stored text's writer: keys in field order, no white space.
class Writer {
 public:
  Status window(const WindowSnapshot& w) {
    out_ += "{\"id\":";
    string(w.id);
    out_ += ",\"workspace\":";
    KIMBET_TRY(optional_path(w.workspace));
    out_ += ",\"tabs\":[";
    for (std::size_t i = 0; i < w.tabs.size(); ++i) {
      if (i > 0) out_ += ',';
      KIMBET_TRY(tab(w.tabs[i]));
    }
    out_ += "],\"active\":";
    string(w.active);
    out_ += ",\"width\":";
    number(w.width);
    out_ += ",\"height\":";
    number(w.height);
    out_ += ",\"x\":";
    optional_number(w.x);
    out_ += ",\"y\":";
    optional_number(w.y);
    out_ += '}';
    return {};
  }

  std::string take() { return std::move(out_); }

 private:
  Status tab(const TabSnapshot& t) {
    out_ += "{\"key\":";
    string(t.key);
    out_ += ",\"path\":";
    KIMBET_TRY(optional_path(t.path));
    out_ += ",\"recoveryId\":";
    if (t.recovery_id) string(*t.recovery_id);
    else out_ += "null";
    out_ += ",\"name\":";
    string(t.name);
    out_ += ",\"mode\":";
    config::write(out_, t.mode);
    out_ += ",\"location\":";
    location(t.location);
    if (t.read_only) out_ += ",\"readOnly\":true";
    out_ += '}';
    return {};
  }

  void location(const EditorLocation& l) {
    fmt::format_to(std::back_inserter(out_),
                   "{{\"sourceAnchor\":{},\"sourceHead\":{},\"writingAnchor\":{},\"writingHead\":{}",
                   l.source_anchor, l.source_head, l.writing_anchor, l.writing_head);
    out_ += ",\"sourceScroll\":";
    number(l.source_scroll);
    out_ += ",\"writingScroll\":";
    number(l.writing_scroll);
    fmt::format_to(std::back_inserter(out_), ",\"offset\":{}}}", l.offset);
  }

  void string(std::string_view text) { support::json::append_string(out_, text); }
  // Shortest text that reads back to the same value; null for a value that is not finite.
  void number(double value) { out_ += support::json::compact(nlohmann::json(value)); }
  void optional_number(const std::optional<double>& value) {
    if (value) number(*value);
    else out_ += "null";
  }
  Status optional_path(const std::optional<std::filesystem::path>& path) {
    if (!path) {
      out_ += "null";
      return {};
    }
    const std::string text = path->string();
    if (!support::utf8::valid(text)) {
      return error::Error::from_json_error("path contains invalid UTF-8 characters", 0, 0);
    }
    string(text);
    return {};
  }

  std::string out_;
};

nlohmann::json number_value(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

template <class T, class F>
nlohmann::json optional_value(const std::optional<T>& value, F convert) {
  if (!value) return nullptr;
  return convert(*value);
}

nlohmann::json path_value(const std::filesystem::path& path) {
  return support::utf8::path_text(path);
}

error::Error invalid(std::string subject) {
  return messages::Message("backend.invalid").label("subject", std::move(subject));
}

}  // namespace

Result<EditorLocation> EditorLocation::deserialize(const Value& value) {
  return read_record(ValueReader(config::Form::Request), value, kLocation, read_location_field);
}

Result<EditorLocation> EditorLocation::from_json(const Value& value) {
  return read_record(ValueReader(config::Form::Stored), value, kLocation, read_location_field);
}

Result<std::vector<TabSnapshot>> TabSnapshot::deserialize(const Value& value) {
  return read_tabs(ValueReader(config::Form::Request), value);
}

Result<std::vector<TabSnapshot>> TabSnapshot::from_json(const Value& value) {
  return read_tabs(ValueReader(config::Form::Stored), value);
}

Result<WindowSnapshot> WindowSnapshot::deserialize(const Value& value) {
  return read_record(ValueReader(config::Form::Request), value, kWindow, read_window_field);
}

Result<WindowSnapshot> WindowSnapshot::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(json::parse(text));
  return read_record(ValueReader(config::Form::Stored), value, kWindow, read_window_field);
}

Result<std::string> WindowSnapshot::to_json() const {
  Writer writer;
  KIMBET_TRY(writer.window(*this));
  return writer.take();
}

nlohmann::json WindowSnapshot::to_value() const {
  nlohmann::json tabs_value = nlohmann::json::array();
  for (const TabSnapshot& tab : tabs) {
    const EditorLocation& l = tab.location;
    nlohmann::json entry = {
        {"key", tab.key},
        {"path", optional_value(tab.path, path_value)},
        {"recoveryId", optional_value(tab.recovery_id, [](const std::string& s) { return s; })},
        {"name", tab.name},
        {"mode", config::spelling(tab.mode)},
        {"location",
         {{"sourceAnchor", l.source_anchor},
          {"sourceHead", l.source_head},
          {"writingAnchor", l.writing_anchor},
          {"writingHead", l.writing_head},
          {"sourceScroll", number_value(l.source_scroll)},
          {"writingScroll", number_value(l.writing_scroll)},
          {"offset", l.offset}}},
    };
    if (tab.read_only) entry["readOnly"] = true;
    tabs_value.push_back(std::move(entry));
  }
  return {
      {"id", id},
      {"workspace", optional_value(workspace, path_value)},
      {"tabs", std::move(tabs_value)},
      {"active", active},
      {"width", number_value(width)},
      {"height", number_value(height)},
      {"x", optional_value(x, number_value)},
      {"y", optional_value(y, number_value)},
  };
}

Status WindowSnapshot::validate() const {
  if ((x && !std::isfinite(*x)) || (y && !std::isfinite(*y))) return invalid("backend.window");
  // Comparisons written so that NaN fails them.
  const bool fits = tabs.size() <= 1000 && height >= 320.0 && height <= 20000.0 &&
                    width >= 420.0 && width <= 20000.0;
  if (!fits) return invalid("ui.restoreSession");
  std::unordered_set<std::string_view> keys;
  for (const TabSnapshot& tab : tabs) {
    const bool ok = keys.insert(tab.key).second && tab.key.size() <= 128 &&
                    tab.name.size() <= 4096 && std::isfinite(tab.location.source_scroll) &&
                    std::isfinite(tab.location.writing_scroll);
    if (!ok) return invalid("ui.restoreSession");
  }
  return {};
}

}  // namespace kimbet::session
