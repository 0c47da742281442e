// Writes the front end's wire types from the core's field tables and reply declarations:
//  - the request types (web/src/services/requests.gen.ts): one entry per request kind,
//    keyed by its name, the records its fields carry as named types, and the settings
//    record;
//  - the reply types (web/src/services/replies.ts): one entry per kind that replies, and
//    the records of the replies as named types, those typed alike in requests imported;
//  - the shape table of the replies (web/src/testing/reply-shapes.gen.ts), which the
//    contract test checks the replies of the core and of the fake core against.
// Usage: request_types REQUESTS REPLIES SHAPES (TypeScript files; "-" for standard output).
//
// A kind's own fields are optional where the core takes their absence. The records inside
// are typed as the core writes them, every field present except those it leaves out while
// empty: in requests those written UnlessEmpty, in replies (written as the stored form
// leaves fields out) those written UnlessEmptyStored too.

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/decode/request.h"
#include "commands/replies.h"
#include "config/settings.h"
#include "json/record.h"

namespace {

using kimbet::json::Describer;
using kimbet::json::Field;
using kimbet::json::Presence;
using kimbet::json::Shape;
using kimbet::json::Tagged;
using kimbet::json::Written;
using Describe = Describer::Describe;

// "struct Change" gives "Change", "internally tagged enum Input" gives "Input".
std::string type_name(std::string_view expected) {
  const auto space = expected.rfind(' ');
  return std::string(space == std::string_view::npos ? expected : expected.substr(space + 1));
}

std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A member name, quoted unless it is a plain identifier.
std::string key(std::string_view name) {
  const bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                     std::all_of(name.begin(), name.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                     });
  return plain ? std::string(name) : literal(name);
}

// Whether a reply leaves the field out while it is empty.
bool left_out_of_replies(const Field& field) {
  return field.written != Written::Always;
}

// Whether a record is typed alike in requests and in replies: none of its fields, nor of the
// records it holds, is left out of replies alone.
class FormProbe final : public Describer {
 public:
  static bool alike(const Shape& shape) {
    FormProbe probe;
    probe.record(shape);
    return probe.alike_;
  }
  static bool alike(const Tagged& tagged) {
    FormProbe probe;
    probe.tagged(tagged);
    return probe.alike_;
  }

  void word(std::string_view) override {}
  void optional(Describe inner) override { inner(*this); }
  void list(Describe item) override { item(*this); }
  void map(Describe item) override { item(*this); }
  void pair(Describe first, Describe second) override {
    first(*this);
    second(*this);
  }
  void names(std::span<const std::string_view>) override {}
  void record(const Shape& shape) override {
    for (const Field& field : shape.fields) {
      if (field.written == Written::UnlessEmptyStored) alike_ = false;
      field.describe(*this);
    }
    if (shape.flattened) record(*shape.flattened);
  }
  void tagged(const Tagged& tagged) override {
    for (const auto& variant : tagged.variants) record(*variant.shape);
  }
  void either(std::span<const Describe> alternatives) override {
    for (const Describe alternative : alternatives) alternative(*this);
  }

 private:
  bool alike_ = true;
};

// Writes the type of one codec, and the named types of the records it reaches: first those
// of the request file, then, after `begin_replies`, those of the reply file.
class Types final : public Describer {
 public:
  // The type of a codec as an expression, its lines after the first at `indent` (a copy: it
  // is often the writer's own indent, which the call replaces).
  std::string type_of(Describe describe, std::string indent = "") {
    std::string saved = std::move(out_);
    std::string saved_indent = std::move(indent_);
    out_.clear();
    indent_ = std::move(indent);
    describe(*this);
    std::string type = std::move(out_);
    out_ = std::move(saved);
    indent_ = std::move(saved_indent);
    return type;
  }

  // The members of a record: `own` fields by presence (a kind's), or as written (a record's),
  // one a line at `indent`.
  std::string members(const Shape& shape, bool own, const std::string& indent = "") {
    if (shape.fields.empty() && !shape.flattened) return "Record<string, never>";
    std::string text = "{";
    for (const Field& field : shape.fields) {
      bool optional = field.written == Written::UnlessEmpty;
      if (own)
        optional = field.presence != Presence::Required;
      else if (replies_)
        optional = left_out_of_replies(field);
      const std::string type = type_of(field.describe, indent + "  ");
      text += "\n" + indent + "  " + key(field.name) + (optional ? "?:" : ":") +
              (type.starts_with('\n') ? "" : " ") + type + ";";
    }
    text += "\n" + indent + "}";
    if (shape.flattened) text += " & " + named(*shape.flattened);
    return text;
  }

  // The name of a record's type, written once; a record whose name another record holds
  // already is written out in place. In replies a record of the request file is imported
  // when it is typed alike there, else written out in place.
  std::string named(const Shape& shape) {
    const std::string name = type_name(shape.expected);
    if (const auto requested = requested_.find(name); requested != requested_.end()) {
      if (requested->second != &shape || !FormProbe::alike(shape))
        return members(shape, false, indent_);
      imported_.insert(name);
      return name;
    }
    const auto [at, fresh] = names_.try_emplace(name, &shape);
    if (!fresh && at->second != &shape) return members(shape, false, indent_);
    if (fresh) declarations_.push_back("export type " + name + " = " + members(shape, false) + ";");
    return name;
  }

  std::string named(const Tagged& tagged) {
    const std::string name = type_name(tagged.expected);
    if (const auto requested = requested_.find(name); requested != requested_.end()) {
      if (requested->second != &tagged || !FormProbe::alike(tagged)) return forms(tagged, indent_);
      imported_.insert(name);
      return name;
    }
    const auto [at, fresh] = names_.try_emplace(name, &tagged);
    if (!fresh && at->second != &tagged) return forms(tagged, indent_);
    if (fresh) declarations_.push_back("export type " + name + " =" + forms(tagged, "") + ";");
    return name;
  }

  // Ends the request file: what it declared is imported from it from now on.
  void begin_replies() {
    requested_ = std::move(names_);
    names_.clear();
    declarations_.clear();
    replies_ = true;
  }

  const std::vector<std::string>& declarations() const { return declarations_; }
  // The request file's records the reply file uses, and the page's own error types.
  const std::set<std::string>& imported() const { return imported_; }
  const std::set<std::string>& errors() const { return errors_; }

  void word(std::string_view type) override {
    if (type == "error" || type == "message") {
      const std::string name = type == "error" ? "CoreErrorValue" : "Message";
      errors_.insert(name);
      out_ += name;
    } else {
      out_ += type == "json" ? "unknown" : type;
    }
  }
  void optional(Describe inner) override { out_ += type_of(inner, indent_) + " | null"; }
  void list(Describe item) override { out_ += "Array<" + type_of(item, indent_) + ">"; }
  void map(Describe item) override { out_ += "Record<string, " + type_of(item, indent_) + ">"; }
  void pair(Describe first, Describe second) override {
    out_ += "[" + type_of(first, indent_) + ", " + type_of(second, indent_) + "]";
  }
  void names(std::span<const std::string_view> names) override {
    for (std::size_t i = 0; i < names.size(); ++i) out_ += (i ? " | " : "") + literal(names[i]);
  }
  void record(const Shape& shape) override { out_ += named(shape); }
  void tagged(const Tagged& tagged) override { out_ += named(tagged); }
  void either(std::span<const Describe> alternatives) override {
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      out_ += (i ? " | " : "") + type_of(alternatives[i], indent_);
  }

 private:
  std::string forms(const Tagged& tagged, const std::string& indent) {
    std::string text;
    for (const auto& variant : tagged.variants) {
      text += "\n" + indent + "  | ({ " + key(tagged.tag) + ": " + literal(variant.name) + " } & " +
              members(*variant.shape, true, indent + "  ") + ")";
    }
    return text;
  }

  std::string out_;
  std::string indent_;
  bool replies_ = false;
  std::map<std::string, const void*> names_;
  std::map<std::string, const void*> requested_;
  std::vector<std::string> declarations_;
  std::set<std::string> imported_;
  std::set<std::string> errors_;
};

// Writes the shape of one codec for the contract test's table, and the records it reaches
// by name, their members as replies carry them.
class Shapes final : public Describer {
 public:
  std::string shape_of(Describe describe) {
    std::string saved = std::move(out_);
    out_.clear();
    describe(*this);
    std::string shape = std::move(out_);
    out_ = std::move(saved);
    return shape;
  }

  // The records met, each "  Name: {...},".
  const std::vector<std::string>& records() const { return records_; }

  void word(std::string_view type) override { out_ += literal(type); }
  void optional(Describe inner) override { out_ += "{ nullable: " + shape_of(inner) + " }"; }
  void list(Describe item) override { out_ += "{ list: " + shape_of(item) + " }"; }
  void map(Describe item) override { out_ += "{ map: " + shape_of(item) + " }"; }
  void pair(Describe first, Describe second) override {
    out_ += "{ pair: [" + shape_of(first) + ", " + shape_of(second) + "] }";
  }
  void names(std::span<const std::string_view> names) override {
    out_ += "{ names: [";
    for (std::size_t i = 0; i < names.size(); ++i) out_ += (i ? ", " : "") + literal(names[i]);
    out_ += "] }";
  }
  void record(const Shape& shape) override {
    const std::string name = type_name(shape.expected);
    const auto [at, fresh] = names_.try_emplace(name, &shape);
    if (!fresh && at->second != &shape)
      throw std::logic_error("two reply records are named " + name);
    if (fresh) {
      std::string members;
      add_members(shape, members);
      records_.push_back("  " + key(name) + ": {" + members + "\n  },");
    }
    out_ += "{ record: " + literal(name) + " }";
  }
  void tagged(const Tagged& tagged) override {
    throw std::logic_error("a reply holds the tagged record " + type_name(tagged.expected) +
                           ", which the shape table cannot describe");
  }
  void either(std::span<const Describe> alternatives) override {
    out_ += "{ either: [";
    for (std::size_t i = 0; i < alternatives.size(); ++i)
      out_ += (i ? ", " : "") + shape_of(alternatives[i]);
    out_ += "] }";
  }

 private:
  // The members of a record and of the records flattened into it, "name?" for those a reply
  // may leave out.
  void add_members(const Shape& shape, std::string& out) {
    for (const Field& field : shape.fields) {
      const std::string name(field.name);
      const std::string member = left_out_of_replies(field) ? name + "?" : name;
      out += "\n    " + key(member) + ": " + shape_of(field.describe) + ",";
    }
    if (shape.flattened) add_members(*shape.flattened, out);
  }

  std::string out_;
  std::map<std::string, const void*> names_;
  std::vector<std::string> records_;
};

std::string requests_file(Types& types) {
  types.named(kimbet::config::kSettingsShape);
  std::string kinds = "export interface Requests {\n";
  for (const auto& variant : kimbet::commands::envelope().variants) {
    kinds += "  " + key(variant.name) + ": " + types.members(*variant.shape, true, "  ") + ";\n";
  }
  kinds += "}\n";
  std::string text =
      "// Written by tools/request_types from the core's request field tables; a build test\n"
      "// fails when this file and the tables differ. Write it again, never by hand.\n\n";
  for (const std::string& declaration : types.declarations()) text += declaration + "\n\n";
  text += kinds;
  text +=
      "\nexport type RequestKind = keyof Requests;\n"
      "export type Request = { [K in RequestKind]: { type: K } & Requests[K] }[RequestKind];\n";
  return text;
}

std::string import_line(const std::set<std::string>& names, std::string_view from) {
  std::string text = "import type { ";
  bool first = true;
  for (const std::string& name : names) text += (std::exchange(first, false) ? "" : ", ") + name;
  return text + " } from \"" + std::string(from) + "\";\n";
}

std::string replies_file(Types& types) {
  types.begin_replies();
  std::string kinds = "export interface Replies {\n";
  for (const auto& declared : kimbet::commands::replies::declarations()) {
    kinds += "  " + key(declared.kind) + ": " + types.type_of(declared.describe, "  ") + ";\n";
  }
  kinds += "}\n";
  std::string text =
      "// Written by tools/request_types from the core's reply declarations; the replies of the\n"
      "// request kinds the core answers, as it writes them. A build test fails when this file\n"
      "// and the declarations differ. Write it again, never by hand.\n";
  if (!types.errors().empty()) text += import_line(types.errors(), "./errors");
  if (!types.imported().empty()) text += import_line(types.imported(), "./requests.gen");
  text += "\n";
  for (const std::string& declaration : types.declarations()) text += declaration + "\n\n";
  return text + kinds;
}

std::string shapes_file() {
  Shapes shapes;
  std::string kinds = "export const REPLY_SHAPES: { [K in keyof Replies]: Shape } = {\n";
  for (const auto& declared : kimbet::commands::replies::declarations()) {
    kinds += "  " + key(declared.kind) + ": " + shapes.shape_of(declared.describe) + ",\n";
  }
  kinds += "};\n";
  std::string text =
      "// Written by tools/request_types from the core's reply declarations: the shape of every\n"
      "// reply, which the contract test checks the replies of the core and of the fake core\n"
      "// against. A build test fails when this file and the declarations differ. Write it\n"
      "// again, never by hand.\n"
      "import type { Replies } from \"../services/replies\";\n"
      "import type { Records, Shape } from \"./reply-shape\";\n\n"
      "export const RECORDS: Records = {\n";
  for (const std::string& record : shapes.records()) text += record + "\n";
  return text + "};\n\n" + kinds;
}

bool put(std::string_view path, const std::string& text) {
  if (path == "-") {
    std::cout << text;
    return true;
  }
  std::ofstream out{std::string(path), std::ios::binary};
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: request_types REQUESTS REPLIES SHAPES\n";
    return 2;
  }
  try {
    Types types;
    const std::string requests = requests_file(types);
    const std::string replies = replies_file(types);
    const std::string shapes = shapes_file();
    return put(argv[1], requests) && put(argv[2], replies) && put(argv[3], shapes) ? 0 : 1;
  } catch (const std::logic_error& failure) {
    std::cerr << "request_types: " << failure.what() << "\n";
    return 1;
  }
}
