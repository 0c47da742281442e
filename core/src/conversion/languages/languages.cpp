/*
 * Turns the embedded JSON table and a language tag into a typed Language record. `load` keeps the
 * defaults and the language entries as untyped JSON. `resolve` parses the tag, copies the
 * defaults, lays the entry, its script layer and its region layer over them in that order, sets
 * the digits the tag asks for, and only then decodes the result. Since decoding comes last, a
 * required field may come from any layer, and a badly typed field shows up when a tag that uses it
 * is resolved, not at load. The built-in table and its tag list are function-local statics, built
 * on first use and then shared.
 */
#include "conversion/languages/languages.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "json/built_in.h"
#include "support/fatal.h"

// The table text, linked in by kimbet_embed.
extern "C" const char kimbet_languages_table[];
// The table is read through its address and this length, so the text need not end in a null
// character.
extern "C" const unsigned long kimbet_languages_table_size;

namespace kimbet::conversion::languages {
namespace {

using nlohmann::json;

// Plain range tests do not depend on the locale and are defined for negative char values, which
// std::isalpha does not promise.
bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// True for an empty text, so callers test the length as well.
bool all_of(std::string_view text, bool (*test)(char)) {
  for (char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

// What one tag names: the primary subtag, and the region, script and figures when given.
struct ParsedTag {
  std::string primary;
  std::optional<std::string> region;  // "GB", "419"
  std::optional<std::string> script;  // "Arab"
  std::optional<std::string> figures;
};

// Reads the subtags by shape rather than by position: `zh-Hant-TW` and `zh-TW-Hant` give the same
// result. A subtag that fits no shape is passed over, so no tag is refused here; `th-u-nu-thai`
// gives primary `th` and figures `thai`.
ParsedTag parse_tag(std::string_view tag) {
  std::vector<std::string_view> parts;
  // A part is pushed before the end is tested, so there is at least one part and `parts[0]` exists
  // even for an empty tag.
  for (std::size_t begin = 0;;) {
    const auto dash = tag.find('-', begin);
    parts.push_back(tag.substr(begin, dash == std::string_view::npos ? dash : dash - begin));
    if (dash == std::string_view::npos) break;
    begin = dash + 1;
  }
  // Index of the first one-character subtag after the primary, or the number of parts when there
  // is none. Region and script are sought only before it; otherwise the `nu` of `th-u-nu-thai`
  // would be taken for a region.
  std::size_t singleton = parts.size();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() == 1) {
      singleton = i;
      break;
    }
  }
  ParsedTag parsed;
  parsed.primary = lowered(parts[0]);
  if (singleton < parts.size() && lowered(parts[singleton]) == "u") {
    static constexpr std::array<std::string_view, 4> kFigures = {"latn", "arab", "thai", "arabext"};
    // The first `nu` decides and ends the search. If its value is absent or not in the list, the
    // figures stay unset and the table's digits stand.
    for (std::size_t i = singleton + 1; i < parts.size(); ++i) {
      if (lowered(parts[i]) != "nu") continue;
      if (i + 1 < parts.size()) {
        const auto name = lowered(parts[i + 1]);
        for (auto figures : kFigures) {
          if (name == figures) parsed.figures = name;
        }
      }
      break;
    }
  }
  for (std::size_t i = 1; i < singleton; ++i) {
    const auto part = parts[i];
    // Two letters or three digits make a region, as in `de-CH` or `es-419`; the first match wins
    // and later ones are ignored.
    if (!parsed.region && ((part.size() == 2 && all_of(part, ascii_letter)) ||
                           (part.size() == 3 && all_of(part, ascii_digit)))) {
      std::string region(part);
      // Keys are compared by exact bytes, so the region is put in capitals and the script below in
      // title case: `gb` finds `GB`, `arab` finds `Arab`.
      for (char& c : region) c = upper(c);
      parsed.region = std::move(region);
    } else if (!parsed.script && part.size() == 4 && all_of(part, ascii_letter)) {
      std::string script = lowered(part);
      script[0] = upper(script[0]);
      parsed.script = std::move(script);
    }
  }
  return parsed;
}

// Copies every member of `layer` into `merged`, whole, except the entry-only members.
void merge(json& merged, const json& layer) {
  // Members are replaced whole, not merged inside: a layer that gives `dashes` must give every
  // required field of it, because nothing of the lower layer's `dashes` remains. A null is copied
  // too, which lets a layer clear an optional field set below it.
  for (const auto& [key, value] : layer.items()) {
    if (key == "regions" || key == "scripts") continue;
    merged[key] = value;
  }
}

// Decoding of a merged rules object into the typed records; any fault stops the program.
class Decoder {
 public:
  // The object is held by reference and must outlive the decoder. The path opens each fault
  // message and grows with nesting, as in `de-CH.quotes`.
  Decoder(const json& object, std::string path) : object_(object), path_(std::move(path)) {}

  std::string string(const char* key) const { return as_string(required(key), key); }
  std::optional<std::string> optional_string(const char* key) const {
    const json* value = optional(key);
    if (!value) return std::nullopt;
    return as_string(*value, key);
  }
  bool boolean(const char* key) const { return as_bool(required(key), key); }
  // Only a missing field takes the fallback. A null counts as present here, unlike in the optional
  // readers, and stops the program as not a boolean.
  bool boolean_or(const char* key, bool fallback) const {
    const json* value = present(key);
    return value ? as_bool(*value, key) : fallback;
  }
  double number(const char* key) const { return as_number(required(key), key); }
  std::optional<double> optional_number(const char* key) const {
    const json* value = optional(key);
    if (!value) return std::nullopt;
    return as_number(*value, key);
  }
  std::vector<std::string> strings(const char* key) const {
    const json& value = required(key);
    if (!value.is_array()) fail(key, "a list of strings");
    std::vector<std::string> out;
    for (const auto& item : value) out.push_back(as_string(item, key));
    return out;
  }
  std::pair<std::string, std::string> pair(const char* key) const {
    const json& value = required(key);
    if (!value.is_array() || value.size() != 2) fail(key, "a pair of strings");
    return {as_string(value[0], key), as_string(value[1], key)};
  }
  // A missing field gives an empty map, but a null is a fault.
  std::map<std::string, std::string> string_map_or_empty(const char* key) const {
    const json* value = present(key);
    std::map<std::string, std::string> out;
    if (!value) return out;
    if (!value->is_object()) fail(key, "a map of strings");
    for (const auto& [name, item] : value->items()) out[name] = as_string(item, key);
    return out;
  }
  // The nested record under `key`, or nothing when the field is missing or null.
  template <class Record>
  std::optional<Record> optional_record(const char* key, Record (*decode)(const Decoder&)) const {
    const json* value = optional(key);
    if (!value) return std::nullopt;
    return record(*value, key, decode);
  }
  template <class Record>
  Record required_record(const char* key, Record (*decode)(const Decoder&)) const {
    return record(required(key), key, decode);
  }

 private:
  // The nested decoder is a temporary that lives until `decode` returns, so a decoding function
  // must return copies and keep no reference to it.
  template <class Record>
  Record record(const json& value, const char* key, Record (*decode)(const Decoder&)) const {
    if (!value.is_object()) fail(key, "an object");
    return decode(Decoder(value, path_ + "." + key));
  }
  const json* present(const char* key) const {
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }
  // Treats a JSON null like a missing field.
  const json* optional(const char* key) const {
    const json* value = present(key);
    return value && !value->is_null() ? value : nullptr;
  }
  // Checks presence only; a null passes and is then refused by the type check of the caller.
  const json& required(const char* key) const {
    const json* value = present(key);
    if (!value) support::fatal(kOurs, path_ + ": missing field `" + key + "`");
    return *value;
  }
  std::string as_string(const json& value, const char* key) const {
    if (!value.is_string()) fail(key, "a string");
    return value.get<std::string>();
  }
  bool as_bool(const json& value, const char* key) const {
    if (!value.is_boolean()) fail(key, "a boolean");
    return value.get<bool>();
  }
  double as_number(const json& value, const char* key) const {
    if (!value.is_number()) fail(key, "a number");
    return value.get<double>();
  }
  // Does not return, so the readers can use the value straight after their check.
  [[noreturn]] void fail(const char* key, const char* expected) const {
    support::fatal(kOurs, path_ + ": field `" + key + "` is not " + expected);
  }

  const json& object_;
  std::string path_;
};

// The braces fill the struct by position, here and in the decoders below, so the order must follow
// the fields in the header. Two fields of one type swapped by mistake would still compile.
Quotes decode_quotes(const Decoder& d) {
  return {d.pair("double"), d.pair("single"), d.string("inside")};
}

Dashes decode_dashes(const Decoder& d) {
  return {d.string("double"),
          d.string("triple"),
          d.optional_string("spaced"),
          d.optional_string("range"),
          d.optional_string("spacedRun"),
          d.optional_string("beforeEm"),
          d.optional_string("dialogue")};
}

Abbreviations decode_abbreviations(const Decoder& d) {
  return {d.string("space"), d.strings("words")};
}

Binding decode_binding(const Decoder& d) {
  return {d.string("space"), d.strings("after"), d.strings("before"), d.strings("units"),
          d.boolean("thousands")};
}

Superscripts decode_superscripts(const Decoder& d) {
  return {d.strings("suffixes"), d.strings("first"), d.strings("second"),
          d.strings("abbreviations"), d.string("numero")};
}

Autospace decode_autospace(const Decoder& d) {
  return {d.number("width"), d.optional_string("space")};
}

// Fields read with `string`, `boolean`, `number` or `required_record` must be in the merged object
// or the program stops. The others fall back to nothing, false or an empty map.
Language decode_language(const Decoder& d) {
  Language language;
  language.quotes = d.optional_record("quotes", decode_quotes);
  language.apostrophe = d.string("apostrophe");
  language.gershayim = d.optional_string("gershayim");
  language.dashes = d.required_record("dashes", decode_dashes);
  language.ellipsis = d.string("ellipsis");
  language.abbreviations = d.optional_record("abbreviations", decode_abbreviations);
  language.binding = d.optional_record("binding", decode_binding);
  language.invertedMarks = d.boolean_or("invertedMarks", false);
  language.punctuation = d.string_map_or_empty("punctuation");
  language.emphasis = d.string("emphasis");
  language.lineBreak = d.string("lineBreak");
  language.wordBreak = d.string("wordBreak");
  language.ligatures = d.string("ligatures");
  language.breakAnywhere = d.boolean("breakAnywhere");
  language.hyphens = d.boolean("hyphens");
  language.hyphenation = d.optional_string("hyphenation");
  language.superscripts = d.optional_record("superscripts", decode_superscripts);
  language.prettyWrap = d.boolean("prettyWrap");
  language.leading = d.number("leading");
  language.headingLeading = d.optional_number("headingLeading");
  language.autospace = d.optional_record("autospace", decode_autospace);
  language.ruby = d.boolean_or("ruby", false);
  language.vertical = d.boolean_or("vertical", false);
  language.dayFirst = d.boolean_or("dayFirst", false);
  language.justify = d.boolean("justify");
  language.digits = d.string("digits");
  language.calendar = d.string("calendar");
  return language;
}

}  // namespace

Table load(std::string_view text) {
  const auto root = kimbet::json::built_in(text, kOurs);
  kimbet::json::object_of(root, "the table", kOurs);
  Table table;
  table.defaults = kimbet::json::object_of(kimbet::json::only_member(root, "default", kOurs),
                                           "\"default\"", kOurs)
                       .to_nlohmann();
  const auto& marks = kimbet::json::object_of(
      kimbet::json::only_member(root, "emphasisMarks", kOurs), "\"emphasisMarks\"", kOurs);
  for (const auto& member : marks.members()) {
    table.emphasisMarks[std::string(member.key)] =
        kimbet::json::strings_of(member.value, member.key, kOurs);
  }
  const auto& entries = kimbet::json::object_of(kimbet::json::only_member(root, "languages", kOurs),
                                                "\"languages\"", kOurs);
  // Only the entry being an object is checked here. Keys are stored as spelled, while `resolve`
  // looks them up in lower case, so a key with a capital letter would not be found.
  for (const auto& member : entries.members()) {
    table.languages[std::string(member.key)] =
        kimbet::json::object_of(member.value, member.key, kOurs).to_nlohmann();
  }
  return table;
}

std::optional<Language> resolve(const Table& table, std::string_view tag) {
  const auto parsed = parse_tag(tag);
  const auto entry = table.languages.find(parsed.primary);
  if (entry == table.languages.end()) return std::nullopt;
  const json& language = entry->second;
  // Works on a copy, because the table is shared between lookups.
  json merged = table.defaults;
  merge(merged, language);
  // A script or region that the entry does not name adds no layer, and the lower layers stand.
  if (parsed.script) {
    const auto scripts = language.find("scripts");
    if (scripts != language.end() && scripts->is_object()) {
      const auto layer = scripts->find(*parsed.script);
      if (layer != scripts->end() && layer->is_object()) merge(merged, *layer);
    }
  }
  // Regions are sought in the entry itself, not in its script layer. This layer goes on after the
  // script, so it wins where both set a member.
  if (parsed.region) {
    const auto regions = language.find("regions");
    if (regions != language.end() && regions->is_object()) {
      // With `"LI": "CH"` among the regions, `de-LI` takes the layer of `CH`.
      auto layer = regions->find(*parsed.region);
      // An alias names another region of the same entry, once: no alias of an alias.
      if (layer != regions->end() && layer->is_string()) {
        layer = regions->find(layer->get<std::string>());
      }
      // Tested afresh, because an alias may name a region that is absent or is itself an alias; in
      // both cases no region layer is applied.
      if (layer != regions->end() && layer->is_object()) merge(merged, *layer);
    }
  }
  // Set after every layer so that the tag's own choice wins: `th-u-nu-latn` gets `latn` whatever
  // the table says.
  if (parsed.figures) merged["digits"] = *parsed.figures;
  return decode_language(Decoder(merged, std::string(tag)));
}

const Table& TABLE() {
  static const Table table =
      load(std::string_view(kimbet_languages_table, kimbet_languages_table_size));
  return table;
}

// Region variants are left out, although `resolve` accepts them.
const std::vector<std::string>& TAGS() {
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> out;
    for (const auto& [key, entry] : TABLE().languages) {
      out.push_back(key);
      const auto scripts = entry.find("scripts");
      if (scripts == entry.end() || !scripts->is_object()) continue;
      for (const auto& [script, layer] : scripts->items()) out.push_back(key + "-" + script);
    }
    return out;
  }();
  return tags;
}

std::optional<Language> rules(std::string_view tag) {
  return resolve(TABLE(), tag);
}

}  // namespace kimbet::conversion::languages
