#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/utf8.h"

namespace kimbet::json {
namespace {

class Parser {
 public:
  Parser(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

  Result<Value> document() {
    Value value;
    if (auto status = parse_value(value, 0); !status) return std::move(status).error();
    skip_space();
    if (at_ < text_.size()) return fail_here("trailing characters");
    return value;
  }

 private:
  bool eof() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }

  // The position of the character just consumed (or the start, when none was).
  Position last() const {
    if (at_ == 0) return {1, 0};
    return position_of(at_ - 1);
  }
  Position position_of(std::size_t offset) const {
    // Line starts are found once, so that positions cost a binary search.
    if (line_starts_.empty()) {
      line_starts_.push_back(0);
      for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') line_starts_.push_back(i + 1);
      }
    }
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());
    return {line, offset - line_starts_[line - 1] + 1};
  }

  error::Error fail_at(std::string_view reason, std::size_t offset) const {
    return error_at(reason, position_of(offset));
  }
  error::Error fail_here(std::string_view reason) const { return fail_at(reason, at_); }
  error::Error fail_eof(std::string_view reason) const {
    return error_at(reason, text_.empty() ? Position{1, 0} : position_of(text_.size() - 1));
  }

  void skip_space() {
    while (!eof() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }

  Status parse_value(Value& out, std::size_t depth) {
    skip_space();
    if (eof()) return fail_eof("EOF while parsing a value");
    switch (peek()) {
      case 'n': return literal("null", out, Value::Type::Null, false);
      case 't': return literal("true", out, Value::Type::Bool, true);
      case 'f': return literal("false", out, Value::Type::Bool, false);
      case '"':
        out.type = Value::Type::String;
        if (auto s = parse_string(out.string); !s) return s;
        out.end = last();
        return {};
      case '[': return parse_array(out, depth + 1);
      case '{': return parse_object(out, depth + 1);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(out);
        return fail_here("expected value");
    }
  }

  Status literal(std::string_view word, Value& out, Value::Type type, bool boolean) {
    for (const char expected : word) {
      if (eof()) return fail_eof("EOF while parsing a value");
      if (peek() != expected) return fail_here("expected ident");
      ++at_;
    }
    out.type = type;
    out.boolean = boolean;
    out.end = last();
    return {};
  }

  Status parse_number(Value& out) {
    const std::size_t start = at_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++at_;
    }
    if (eof()) return fail_eof("EOF while parsing a value");
    if (peek() == '0') {
      ++at_;
      if (!eof() && peek() >= '0' && peek() <= '9') return fail_here("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!eof() && peek() >= '0' && peek() <= '9') ++at_;
    } else {
      return fail_here("invalid number");
    }
    bool is_float = false;
    if (!eof() && peek() == '.') {
      is_float = true;
      ++at_;
      if (eof()) return fail_eof("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return fail_here("invalid number");
      while (!eof() && peek() >= '0' && peek() <= '9') ++at_;
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++at_;
      if (!eof() && (peek() == '+' || peek() == '-')) ++at_;
      if (eof()) return fail_eof("EOF while parsing a value");
      if (!(peek() >= '0' && peek() <= '9')) return fail_here("invalid number");
      while (!eof() && peek() >= '0' && peek() <= '9') ++at_;
    }
    const std::string_view lexeme = text_.substr(start, at_ - start);
    out.end = last();
    if (!is_float) {
      if (negative) {
        std::int64_t n = 0;
        auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), n);
        // "-0" is a float, as it is for the usual readers.
        if (ec == std::errc() && ptr == lexeme.data() + lexeme.size() && n != 0) {
          out.type = Value::Type::Signed;
          out.signed_number = n;
          return {};
        }
      } else {
        std::uint64_t n = 0;
        auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), n);
        if (ec == std::errc() && ptr == lexeme.data() + lexeme.size()) {
          out.type = Value::Type::Unsigned;
          out.unsigned_number = n;
          return {};
        }
      }
    }
    const std::string copy(lexeme);
    const double number = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(number)) return fail_at("number out of range", at_ - 1);
    out.type = Value::Type::Float;
    out.float_number = number;
    return {};
  }

  Status hex4(std::uint32_t& unit) {
    unit = 0;
    for (int k = 0; k < 4; ++k) {
      if (eof()) return fail_eof("EOF while parsing a string");
      const char c = peek();
      int v;
      if (c >= '0' && c <= '9') v = c - '0';
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else return fail_here("invalid escape");
      unit = unit << 4 | static_cast<std::uint32_t>(v);
      ++at_;
    }
    return {};
  }

  Status parse_string(std::string& out) {
    ++at_;  // opening quotation mark
    std::size_t run_start = at_;
    for (;;) {
      if (eof()) return fail_eof("EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        out.append(text_.substr(run_start, at_ - run_start));
        ++at_;
        return {};
      }
      if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      if (c >= 0x80) {
        const std::size_t width = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (at_ + width > text_.size() || !support::utf8::valid(text_.substr(at_, width))) {
          return fail_here("invalid unicode code point");
        }
        at_ += width;
        continue;
      }
      if (c != '\\') {
        ++at_;
        continue;
      }
      out.append(text_.substr(run_start, at_ - run_start));
      ++at_;
      if (eof()) return fail_eof("EOF while parsing a string");
      const char e = peek();
      ++at_;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t unit;
          if (auto s = hex4(unit); !s) return s;
          char32_t code = unit;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at("lone leading surrogate in hex escape", at_ - 1);
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (eof() || peek() != '\\') return fail_here("unexpected end of hex escape");
            ++at_;
            if (eof() || peek() != 'u') return fail_here("unexpected end of hex escape");
            ++at_;
            std::uint32_t low;
            if (auto s = hex4(low); !s) return s;
            if (low < 0xDC00 || low > 0xDFFF) return fail_at("lone leading surrogate in hex escape", at_ - 1);
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          support::utf8::append(out, code);
          break;
        }
        default: return fail_at("invalid escape", at_ - 1);
      }
      run_start = at_;
    }
  }

  Status parse_array(Value& out, std::size_t depth) {
    out.type = Value::Type::Array;
    return parse_container(out, depth, ']', "EOF while parsing a list", "expected `,` or `]`", [&] {
      Value item;
      if (auto s = parse_value(item, depth); !s) return s;
      out.items.push_back(std::move(item));
      return Status{};
    });
  }

  Status parse_object(Value& out, std::size_t depth) {
    out.type = Value::Type::Object;
    return parse_container(out, depth, '}', "EOF while parsing an object", "expected `,` or `}`", [&] {
      if (peek() != '"') return Status(fail_here("key must be a string"));
      Value::Member member;
      if (auto s = parse_string(member.key); !s) return s;
      member.key_end = last();
      skip_space();
      if (eof()) return Status(fail_eof("EOF while parsing an object"));
      if (peek() != ':') return Status(fail_here("expected `:`"));
      ++at_;
      if (auto s = parse_value(member.value, depth); !s) return s;
      out.members.push_back(std::move(member));
      return Status{};
    });
  }

  // The shared frame of arrays and objects: the opening character is at `at_`; `element`
  // reads one element starting at a non-space character.
  template <class Element>
  Status parse_container(Value& out, std::size_t depth, char close, std::string_view eof_reason,
                         std::string_view comma_reason, Element element) {
    if (depth > max_depth_) return fail_here("recursion limit exceeded");
    ++at_;
    skip_space();
    if (eof()) return fail_eof(eof_reason);
    if (peek() == close) {
      ++at_;
      out.end = last();
      return {};
    }
    for (;;) {
      if (auto s = element(); !s) return s;
      skip_space();
      if (eof()) return fail_eof(eof_reason);
      if (peek() == close) {
        ++at_;
        out.end = last();
        return {};
      }
      if (peek() != ',') return fail_here(comma_reason);
      ++at_;
      skip_space();
      if (eof()) return fail_eof("EOF while parsing a value");
      if (peek() == close) return fail_here("trailing comma");
    }
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t at_ = 0;
  mutable std::vector<std::size_t> line_starts_;
};

Status convert(const nlohmann::json& tree, Value& out, std::size_t depth, std::size_t max_depth) {
  using T = nlohmann::json::value_t;
  switch (tree.type()) {
    case T::null:
    case T::discarded: out.type = Value::Type::Null; return {};
    case T::boolean:
      out.type = Value::Type::Bool;
      out.boolean = tree.get<bool>();
      return {};
    case T::number_unsigned:
      out.type = Value::Type::Unsigned;
      out.unsigned_number = tree.get<std::uint64_t>();
      return {};
    case T::number_integer: {
      const auto n = tree.get<std::int64_t>();
      if (n >= 0) {
        out.type = Value::Type::Unsigned;
        out.unsigned_number = static_cast<std::uint64_t>(n);
      } else {
        out.type = Value::Type::Signed;
        out.signed_number = n;
      }
      return {};
    }
    case T::number_float:
      out.type = Value::Type::Float;
      out.float_number = tree.get<double>();
      return {};
    case T::string:
      out.type = Value::Type::String;
      out.string = tree.get_ref<const std::string&>();
      return {};
    case T::binary: out.type = Value::Type::Null; return {};
    case T::array:
      if (depth + 1 > max_depth) return error::Error::invalid("recursion limit exceeded");
      out.type = Value::Type::Array;
      for (const auto& item : tree) {
        Value v;
        if (auto s = convert(item, v, depth + 1, max_depth); !s) return s;
        out.items.push_back(std::move(v));
      }
      return {};
    case T::object:
      if (depth + 1 > max_depth) return error::Error::invalid("recursion limit exceeded");
      out.type = Value::Type::Object;
      for (const auto& [key, item] : tree.items()) {
        Value::Member member;
        member.key = key;
        if (auto s = convert(item, member.value, depth + 1, max_depth); !s) return s;
        out.members.push_back(std::move(member));
      }
      return {};
  }
  return {};
}

}  // namespace

const Value* Value::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

double Value::as_double() const {
  switch (type) {
    case Type::Unsigned: return static_cast<double>(unsigned_number);
    case Type::Signed: return static_cast<double>(signed_number);
    case Type::Float: return float_number;
    default: return 0;
  }
}

nlohmann::json Value::to_nlohmann() const {
  switch (type) {
    case Type::Null: return nullptr;
    case Type::Bool: return boolean;
    case Type::Unsigned: return unsigned_number;
    case Type::Signed: return signed_number;
    case Type::Float: return float_number;
    case Type::String: return string;
    case Type::Array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : items) out.push_back(item.to_nlohmann());
      return out;
    }
    case Type::Object: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto& member : members) out[member.key] = member.value.to_nlohmann();
      return out;
    }
  }
  return nullptr;
}

Result<Value> parse(std::string_view text, std::size_t max_depth) {
  return Parser(text, max_depth).document();
}

Result<Value> from_nlohmann(const nlohmann::json& tree, std::size_t max_depth) {
  Value out;
  if (auto s = convert(tree, out, 0, max_depth); !s) return std::move(s).error();
  return out;
}

std::string float_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  char buffer[400];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  std::string out(buffer, ec == std::errc() ? ptr : buffer);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{{{:x}}}", c);
        else out.push_back(ch);
    }
  }
  return out + "\"";
}

Status check_depth(const Value& root, std::size_t max_depth) {
  std::vector<std::pair<const Value*, std::size_t>> pending = {{&root, 1}};
  const auto nest = [&](const Value& child, std::size_t depth) {
    if (child.is_array() || child.is_object()) pending.emplace_back(&child, depth + 1);
  };
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_array() && !value->is_object()) continue;
    if (depth > max_depth) return error::Error::invalid("recursion limit exceeded");
    for (const Value& item : value->items) nest(item, depth);
    for (const Value::Member& member : value->members) nest(member.value, depth);
  }
  return {};
}

std::string describe(const Value& value) {
  switch (value.type) {
    case Value::Type::Null: return "unit value";
    case Value::Type::Bool: return value.boolean ? "boolean `true`" : "boolean `false`";
    case Value::Type::Unsigned: return fmt::format("integer `{}`", value.unsigned_number);
    case Value::Type::Signed: return fmt::format("integer `{}`", value.signed_number);
    case Value::Type::Float: return "floating point `" + float_text(value.float_number) + "`";
    case Value::Type::String: return "string " + json::quoted(value.string);
    case Value::Type::Array: return "sequence";
    case Value::Type::Object: return "map";
  }
  return "unit value";
}

error::Error error_at(std::string_view reason, Position at) {
  return error::Error::from_json_error(reason, at.line, at.column);
}

}  // namespace kimbet::json
