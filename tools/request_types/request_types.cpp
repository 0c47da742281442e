// Writes the front end's request types from the core's field tables: one entry per request
// kind, keyed by its name, the records its fields carry as named types, and the settings
// record. Usage: request_types OUTPUT (the TypeScript file; "-" for standard output).
//
// A kind's own fields are optional where the core takes their absence. The records inside
// are typed as the core writes them, every field present except those it leaves out while
// empty, so that one type serves what the page sends and what it reads back (the settings
// record: the reply of "settings" and the whole record of "configure").

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/decode/request.h"
#include "config/settings.h"
#include "json/record.h"

namespace {

using kimbet::json::Describer;
using kimbet::json::Field;
using kimbet::json::Presence;
using kimbet::json::Shape;
using kimbet::json::Tagged;
using kimbet::json::Written;

// "struct Change" gives "Change", "internally tagged enum Input" gives "Input".
std::string type_name(std::string_view expected) {
  const auto space = expected.rfind(' ');
  return std::string(space == std::string_view::npos ? expected : expected.substr(space + 1));
}

std::string quoted(std::string_view text) {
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
  return plain ? std::string(name) : quoted(name);
}

// Writes the type of one codec, and the named types of the records it reaches.
class Writer final : public Describer {
 public:
  // The type of a codec as an expression.
  std::string type_of(Describe describe, const std::string& indent = "") {
    std::string saved = std::move(out_);
    std::string saved_indent = std::move(indent_);
    out_.clear();
    indent_ = indent;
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
      const bool optional =
          own ? field.presence != Presence::Required : field.written == Written::UnlessEmpty;
      const std::string type = type_of(field.describe, indent + "  ");
      text += "\n" + indent + "  " + key(field.name) + (optional ? "?:" : ":") +
              (type.starts_with('\n') ? "" : " ") + type + ";";
    }
    text += "\n" + indent + "}";
    if (shape.flattened) text += " & " + named(*shape.flattened);
    return text;
  }

  // The name of a record's type, written once; a record whose name another record holds
  // already is written out in place.
  std::string named(const Shape& shape) {
    const std::string name = type_name(shape.expected);
    const auto [at, fresh] = names_.try_emplace(name, &shape);
    if (!fresh && at->second != &shape) return members(shape, false, indent_);
    if (fresh) declarations_.push_back("export type " + name + " = " + members(shape, false) + ";");
    return name;
  }

  std::string named(const Tagged& tagged) {
    const std::string name = type_name(tagged.expected);
    const auto [at, fresh] = names_.try_emplace(name, &tagged);
    if (!fresh && at->second != &tagged) return forms(tagged, indent_);
    if (fresh) declarations_.push_back("export type " + name + " =" + forms(tagged, "") + ";");
    return name;
  }

  const std::vector<std::string>& declarations() const { return declarations_; }

  void word(std::string_view type) override { out_ += type; }
  void optional(Describe inner) override { out_ += type_of(inner, indent_) + " | null"; }
  void list(Describe item) override { out_ += "Array<" + type_of(item, indent_) + ">"; }
  void map(Describe item) override { out_ += "Record<string, " + type_of(item, indent_) + ">"; }
  void pair(Describe first, Describe second) override {
    out_ += "[" + type_of(first, indent_) + ", " + type_of(second, indent_) + "]";
  }
  void names(std::span<const std::string_view> names) override {
    for (std::size_t i = 0; i < names.size(); ++i) out_ += (i ? " | " : "") + quoted(names[i]);
  }
  void record(const Shape& shape) override { out_ += named(shape); }
  void tagged(const Tagged& tagged) override { out_ += named(tagged); }

 private:
  std::string forms(const Tagged& tagged, const std::string& indent) {
    std::string text;
    for (const auto& variant : tagged.variants) {
      text += "\n" + indent + "  | ({ " + key(tagged.tag) + ": " + quoted(variant.name) + " } & " +
              members(*variant.shape, true, indent + "  ") + ")";
    }
    return text;
  }

  std::string out_;
  std::string indent_;
  std::map<std::string, const void*> names_;
  std::vector<std::string> declarations_;
};

std::string generate() {
  Writer writer;
  writer.named(kimbet::config::kSettingsShape);
  std::string kinds = "export interface Requests {\n";
  for (const auto& variant : kimbet::commands::envelope().variants) {
    kinds += "  " + key(variant.name) + ": " + writer.members(*variant.shape, true, "  ") + ";\n";
  }
  kinds += "}\n";
  std::string text =
      "// Written by tools/request_types from the core's request field tables; a build test\n"
      "// fails when this file and the tables differ. Write it again, never by hand.\n\n";
  for (const std::string& declaration : writer.declarations()) text += declaration + "\n\n";
  text += kinds;
  text +=
      "\nexport type RequestKind = keyof Requests;\n"
      "export type Request = { [K in RequestKind]: { type: K } & Requests[K] }[RequestKind];\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: request_types OUTPUT\n";
    return 2;
  }
  const std::string text = generate();
  if (std::string_view(argv[1]) == "-") {
    std::cout << text;
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  return out.flush() ? 0 : 1;
}
