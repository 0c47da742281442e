#include "support/json_text.h"

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "support/utf8.h"

namespace kimbet::support::json {
namespace {

// The binary subtype that marks a written value; a binary value never appears in a reply or
// a record otherwise.
constexpr std::uint8_t kWrittenSubtype = 0x4A;

bool is_written(const nlohmann::json& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == kWrittenSubtype;
}

bool holds_written(const nlohmann::json& value) {
  if (is_written(value)) return true;
  if (!value.is_structured()) return false;
  for (const auto& item : value) {
    if (holds_written(item)) return true;
  }
  return false;
}

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The containers down to each written value by hand, everything else as the library
// writes it, so that the text is the same as dump() would give for the tree.
void append_compact(std::string& out, const nlohmann::json& value) {
  if (is_written(value)) {
    const auto& bytes = value.get_binary();
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!std::exchange(first, false)) out += ',';
      append_string(out, key);
      out += ':';
      append_compact(out, item);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!std::exchange(first, false)) out += ',';
      append_compact(out, item);
    }
    out += ']';
  } else {
    out += dump(value);
  }
}

// What each byte becomes inside a string literal: 0 for itself, else the letter of its
// two-character escape, or 'u' for \u00xx.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char escape = kEscapes[static_cast<unsigned char>(text[i])];
    if (escape == 0) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    out += '\\';
    out += escape;
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(text[i]);
      out += "00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

std::string compact(const nlohmann::json& value) {
  if (!holds_written(value)) return dump(value);
  std::string out;
  append_compact(out, value);
  return out;
}

nlohmann::json written(std::string_view text) {
  return nlohmann::json::binary(std::vector<std::uint8_t>(text.begin(), text.end()),
                                kWrittenSubtype);
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  if (utf8::valid(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, utf8::lossy(text));
  }
  out += '"';
}

}  // namespace kimbet::support::json
