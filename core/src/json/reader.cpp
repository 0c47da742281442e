/*
 * Reads JSON text into a tree of Value nodes whose strings and child runs lie in one Storage owned
 * by the root. Parser goes over the text once by recursive descent, gathers the children of open
 * containers in buffers kept per thread, and has Builder move each finished container into the
 * storage as one run. A refusal is kept in the parser and handed out by document() with its line
 * and column. Trees also come from nlohmann values and from deep copies, both written through the
 * same Builder. The rest gives access to the nodes, checks nesting and words values for messages.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/storage.h"
#include "support/utf8.h"

namespace kimbet::json {

// Fills the nodes of a tree, taking their strings and runs from its storage.
class Builder {
 public:
  explicit Builder(Storage& storage) : storage_(storage) {}

  // The builder of a fresh storage that `root` (null, owning nothing) comes to own.
  static Builder owning(Value& root) {
    // The builder refers to the storage and not to the root. From here on the root's destructor
    // frees everything, so a read that fails halfway needs no cleanup of its own.
    root.storage_ = new Storage;
    return Builder(*root.storage_);
  }
  static void set_end(Value& value, Position end) {
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
    value.end_line_ = static_cast<std::uint32_t>(std::min(end.line, kMost));
    value.end_column_ = static_cast<std::uint32_t>(std::min(end.column, kMost));
  }
  static void set_null(Value& value) { value.type_ = Value::Type::Null; }
  static void set_bool(Value& value, bool boolean) {
    value.type_ = Value::Type::Bool;
    value.payload_.boolean = boolean;
  }
  static void set_unsigned(Value& value, std::uint64_t number) {
    value.type_ = Value::Type::Unsigned;
    value.payload_.unsigned_number = number;
  }
  static void set_signed(Value& value, std::int64_t number) {
    value.type_ = Value::Type::Signed;
    value.payload_.signed_number = number;
  }
  static void set_float(Value& value, double number) {
    value.type_ = Value::Type::Float;
    value.payload_.float_number = number;
  }
  static void set_empty(Value& value, Value::Type type) {
    value.type_ = type;
    value.size_ = 0;
  }

  // A copy of `text` in the storage.
  std::string_view text(std::string_view text) {
    // An empty text takes nothing from the storage and comes back as a view with a null pointer,
    // so its data must not be read without looking at the size.
    if (text.empty()) return {};
    char* chars = storage_.allocate<char>(text.size());
    std::memcpy(chars, text.data(), text.size());
    return {chars, text.size()};
  }
  void set_string(Value& value, std::string_view text) {
    const std::string_view kept = this->text(text);
    value.type_ = Value::Type::String;
    value.size_ = static_cast<std::uint32_t>(kept.size());
    value.payload_.chars = kept.data();
  }
  // The run of an array's `count` items, not yet constructed.
  Value* items(Value& value, std::size_t count) {
    // The caller has to construct all `count` slots before the tree is read, because the size is
    // already set while the run is still raw memory.
    value.type_ = Value::Type::Array;
    value.size_ = static_cast<std::uint32_t>(count);
    Value* run = count == 0 ? nullptr : storage_.allocate<Value>(count);
    value.payload_.items = run;
    return run;
  }
  // The run of an object's `count` members, not yet constructed.
  Value::Member* members(Value& value, std::size_t count) {
    value.type_ = Value::Type::Object;
    value.size_ = static_cast<std::uint32_t>(count);
    Value::Member* run = count == 0 ? nullptr : storage_.allocate<Value::Member>(count);
    value.payload_.members = run;
    return run;
  }

  // The bytes copy() takes from a storage for `from`'s strings and runs, each run with room
  // to be aligned.
  static std::size_t copied_bytes(const Value& from) {
    // Must stay in step with copy(): a string or run that is copied there has to be counted here,
    // or the block reserved from this sum no longer covers the copy. A run can lose up to alignof
    // - 1 bytes to alignment, hence the extra; characters align anywhere, so the string "abc"
    // counts exactly 3.
    std::size_t bytes = 0;
    switch (from.type_) {
      case Value::Type::String:
        return from.size_;
      case Value::Type::Array:
        if (from.size_ > 0) bytes += from.size_ * sizeof(Value) + alignof(Value) - 1;
        for (const Value& item : from.items()) bytes += copied_bytes(item);
        return bytes;
      case Value::Type::Object:
        if (from.size_ > 0)
          bytes += from.size_ * sizeof(Value::Member) + alignof(Value::Member) - 1;
        for (const Value::Member& member : from.members())
          bytes += member.key.size() + copied_bytes(member.value);
        return bytes;
      default:
        return 0;
    }
  }

  // `out` (a node of this storage) made a copy of `from`, with its strings and runs.
  void copy(const Value& from, Value& out) {
    // The plain fields are enough for a scalar. For the other types the payload still points into
    // the tree of `from` at this moment, and the cases below replace it with a run or text of this
    // storage. `storage_` is left alone, so nested nodes own nothing and the root keeps the
    // storage it was given.
    out.type_ = from.type_;
    out.size_ = from.size_;
    out.end_line_ = from.end_line_;
    out.end_column_ = from.end_column_;
    out.payload_ = from.payload_;
    switch (from.type_) {
      case Value::Type::String:
        set_string(out, from.string());
        break;
      case Value::Type::Array: {
        Value* run = items(out, from.size_);
        for (std::size_t i = 0; i < from.size_; ++i)
          copy(from.payload_.items[i], *new (run + i) Value);
        break;
      }
      case Value::Type::Object: {
        Value::Member* run = members(out, from.size_);
        for (std::size_t i = 0; i < from.size_; ++i) {
          const Value::Member& member = from.payload_.members[i];
          // The key is copied too, since a view of the old key would dangle once the tree of
          // `from` is gone.
          auto* made = new (run + i) Value::Member{text(member.key), member.key_end, {}};
          copy(member.value, made->value);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  Storage& storage_;
};

namespace {

// The nodes of the arrays and objects being read, gathered here until their end so that
// each comes out as one contiguous run. A thread keeps these between texts; one that grew
// past 4 MiB (an array of some 130,000 items) is given back after its text.
struct Scratch {
  std::vector<Value> items;
  std::vector<Value::Member> members;
  std::string escaped;

  void reset() {
    // Clearing destroys the nodes but keeps the capacity, so that the next text on this thread can
    // fill the same memory without allocating.
    items.clear();
    members.clear();
    escaped.clear();
    constexpr std::size_t kKept = std::size_t{4} << 20;
    // clear() gives no memory back, so a buffer that grew too large is swapped with an empty one.
    // Each of the three is judged by its own size.
    if (items.capacity() * sizeof(Value) > kKept) std::vector<Value>().swap(items);
    if (members.capacity() * sizeof(Value::Member) > kKept) {
      std::vector<Value::Member>().swap(members);
    }
    if (escaped.capacity() > kKept) std::string().swap(escaped);
  }
};

// One set of buffers per thread means that only one Parser may be at work on a thread at a time:
// its destructor empties them. read_document keeps to this by holding its parser as a local for a
// single text.
Scratch& scratch() {
  thread_local Scratch kept;
  return kept;
}

class Parser {
 public:
  Parser(std::string_view text, std::size_t max_depth, std::size_t most_values, Builder& build)
      : text_(text),
        max_depth_(max_depth),
        most_values_(most_values),
        build_(build),
        scratch_(scratch()) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  // Runs on failure as well, when unfinished containers have left their children in the buffers;
  // without it the next text would start on top of them.
  ~Parser() { scratch_.reset(); }

  // True once the whole text is read into `out`; false as soon as its values pass the bound.
  Result<bool> document(Value& out) {
    // Sizes and end positions are stored in 32 bits. Refusing longer texts up front keeps every
    // size taken from the text within that range.
    if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
      return error::Error::invalid("text too long");
    }
    if (parse_value(out, 0)) {
      skip_space();
      if (at_ == text_.size()) return true;
      fail_here("trailing characters");
    }
    // Has to be asked before the refusal is taken: stopping at the bound sets no failure, so
    // `failure_` is empty then.
    if (over_bound_) return false;
    return std::move(*failure_);
  }

 private:
  bool eof() const { return at_ >= text_.size(); }
  // Needs a character at `at_`; callers ask eof() first or know that one is there.
  char peek() const { return text_[at_]; }

  // The position of the character just consumed, which ends a value and so is never a line
  // break: lines are counted as white space is skipped.
  Position last() const { return {line_, at_ - line_start_}; }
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

  // The steps below answer false once they have kept the refusal here: a result per value
  // would cost more than the reading itself.
  bool fail_at(std::string_view reason, std::size_t offset) {
    failure_.emplace(error_at(reason, position_of(offset)));
    return false;
  }
  bool fail_here(std::string_view reason) { return fail_at(reason, at_); }
  bool fail_eof(std::string_view reason) {
    if (text_.empty()) {
      failure_.emplace(error_at(reason, Position{1, 0}));
      return false;
    }
    return fail_at(reason, text_.size() - 1);
  }

  void skip_space() {
    while (!eof()) {
      const char c = peek();
      if (c == '\n') {
        // Counting here is enough to know the line everywhere, because a raw line break inside a
        // string is refused by skip_plain and the other tokens cannot contain one.
        ++line_;
        line_start_ = at_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++at_;
    }
  }

  bool parse_value(Value& out, std::size_t depth) {
    // Each value counts, containers included and keys not: "[1,2]" makes 3, so with a bound of 2
    // reading stops before the 2 is read. What lies beyond the bound is not looked at, so a syntax
    // error there goes unreported.
    if (++values_ > most_values_) {
      over_bound_ = true;
      return false;
    }
    skip_space();
    if (eof()) return fail_eof("EOF while parsing a value");
    switch (peek()) {
      case 'n':
        return literal("null", out);
      case 't':
        return literal("true", out);
      case 'f':
        return literal("false", out);
      case '"': {
        std::string_view text;
        if (!parse_string(text)) return false;
        build_.set_string(out, text);
        Builder::set_end(out, last());
        return true;
      }
      case '[':
        // A container's own depth is one more than that of the place it stands in, so the
        // outermost one has depth 1.
        return parse_array(out, depth + 1);
      case '{':
        return parse_object(out, depth + 1);
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(out);
        return fail_here("expected value");
    }
  }

  bool literal(std::string_view word, Value& out) {
    // Stops at the first character that differs: "nul" is an early end and "nulx" fails at the x.
    // What follows the word is left to the caller, so "nullx" reads as null and the x is then
    // refused as trailing text or as a missing comma.
    for (const char expected : word) {
      if (eof()) return fail_eof("EOF while parsing a value");
      if (peek() != expected) return fail_here("expected ident");
      ++at_;
    }
    if (word == "null")
      Builder::set_null(out);
    else
      Builder::set_bool(out, word == "true");
    Builder::set_end(out, last());
    return true;
  }

  bool parse_number(Value& out) {
    const std::size_t start = at_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++at_;
    }
    if (eof()) return fail_eof("EOF while parsing a value");
    if (peek() == '0') {
      ++at_;
      // A zero may not lead other digits: "01" is refused at the 1, while "0", "0.5" and "0e1" go
      // on.
      if (!eof() && peek() >= '0' && peek() <= '9') return fail_here("invalid number");
    } else if (peek() >= '1' && peek() <= '9') {
      while (!eof() && peek() >= '0' && peek() <= '9') ++at_;
    } else {
      return fail_here("invalid number");
    }
    // The spelling decides, not the value: a point or an exponent makes a Float, so "1.0" and
    // "1e2" do not become integers.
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
    // `at_` is one past the last digit, so last() gives the 1-based column of that digit: a 12 at
    // the start of the text ends at column 2.
    Builder::set_end(out, last());
    if (!is_float) {
      if (negative) {
        std::int64_t n = 0;
        auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), n);
        // "-0" is a float, as it is for the usual readers.
        if (ec == std::errc() && ptr == lexeme.data() + lexeme.size() && n != 0) {
          Builder::set_signed(out, n);
          return true;
        }
      } else {
        // An integer that does not fit falls through to the float reading below.
        // 18446744073709551615 is still Unsigned, and one more becomes a Float that holds the
        // nearest double. The negative branch does the same below -9223372036854775808.
        std::uint64_t n = 0;
        auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), n);
        if (ec == std::errc() && ptr == lexeme.data() + lexeme.size()) {
          Builder::set_unsigned(out, n);
          return true;
        }
      }
    }
    // strtod reads up to a terminating zero, which the view into the source does not have, hence
    // the copy.
    const std::string copy(lexeme);
    const double number = std::strtod(copy.c_str(), nullptr);
    // A value too large for a double, such as 1e999, comes back as infinity and is refused at the
    // number's last character.
    if (!std::isfinite(number)) return fail_at("number out of range", at_ - 1);
    Builder::set_float(out, number);
    return true;
  }

  bool hex4(std::uint32_t& unit) {
    // Takes exactly four digits, each shifting the earlier ones up by four bits: 00e9 goes through
    // 0, 0, 0xE and ends as 0xE9. A fifth digit is ordinary text of the string.
    unit = 0;
    for (int k = 0; k < 4; ++k) {
      if (eof()) return fail_eof("EOF while parsing a string");
      const char c = peek();
      int v;
      if (c >= '0' && c <= '9')
        v = c - '0';
      else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
      else
        return fail_here("invalid escape");
      unit = unit << 4 | static_cast<std::uint32_t>(v);
      ++at_;
    }
    return true;
  }

  // Steps over the plain characters of a string from `at_` on, up to a quotation mark, a
  // backslash or the end; refuses control characters and invalid UTF-8.
  bool skip_plain() {
    while (!eof()) {
      const unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"' || c == '\\') return true;
      if (c < 0x20) {
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c < 0x80) {
        ++at_;
        continue;
      }
      // The width is only a guess from the first byte. A stray continuation byte such as 0x80 gets
      // width 2 as well and is then refused by the validity check. The length is compared first,
      // so that a sequence cut off by the end of the text is refused too. `at_` has not moved yet,
      // so the error points at the first byte of the sequence.
      const std::size_t width = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (at_ + width > text_.size() || !support::utf8::valid(text_.substr(at_, width))) {
        return fail_here("invalid unicode code point");
      }
      at_ += width;
    }
    return true;
  }

  // The string at `at_` (its opening quotation mark), copied into the tree's storage. One
  // without escapes is copied straight from the source; one with escapes is decoded first.
  bool parse_string(std::string_view& out) {
    ++at_;  // opening quotation mark
    const std::size_t start = at_;
    if (!skip_plain()) return false;
    if (eof()) return fail_eof("EOF while parsing a string");
    if (peek() == '"') {
      out = build_.text(text_.substr(start, at_ - start));
      ++at_;
      return true;
    }
    // One buffer is enough because strings do not nest; assign() drops what the previous escaped
    // string left in it.
    std::string& decoded = scratch_.escaped;
    decoded.assign(text_.substr(start, at_ - start));
    if (!parse_escaped(decoded)) return false;
    out = build_.text(decoded);
    return true;
  }

  // The rest of a string from a backslash on, decoded onto `out`.
  bool parse_escaped(std::string& out) {
    // At the top of each round `at_` is at a quotation mark, a backslash or the end, since
    // skip_plain stops nowhere else when it succeeds. That is why the character after the first
    // two checks can be stepped over as a backslash without looking at it.
    for (;;) {
      if (eof()) return fail_eof("EOF while parsing a string");
      if (peek() == '"') {
        ++at_;
        return true;
      }
      ++at_;  // the backslash
      if (eof()) return fail_eof("EOF while parsing a string");
      const char e = peek();
      ++at_;
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t unit;
          if (!hex4(unit)) return false;
          char32_t code = unit;
          if (unit >= 0xDC00 && unit <= 0xDFFF)
            return fail_at("lone leading surrogate in hex escape", at_ - 1);
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (eof() || peek() != '\\') return fail_here("unexpected end of hex escape");
            ++at_;
            if (eof() || peek() != 'u') return fail_here("unexpected end of hex escape");
            ++at_;
            std::uint32_t low;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF)
              return fail_at("lone leading surrogate in hex escape", at_ - 1);
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          support::utf8::append(out, code);
          break;
        }
        default:
          return fail_at("invalid escape", at_ - 1);
      }
      const std::size_t run_start = at_;
      // The plain stretch after an escape passes the same checks as the start of the string, and
      // leaves `at_` where the next round expects it.
      if (!skip_plain()) return false;
      out.append(text_.substr(run_start, at_ - run_start));
    }
  }

  bool parse_array(Value& out, std::size_t depth) {
    std::vector<Value>& pending = scratch_.items;
    // Nested arrays share this buffer like a stack, each owning the part above its base. For
    // [1,[2,3],4] the inner array starts at base 1, moves 2 and 3 into its run and shrinks the
    // buffer back to 1; the outer one then adds the inner node and the 4 and ends with three
    // items.
    const std::size_t base = pending.size();
    const auto item = [&] {
      // Read into a local and pushed afterwards: a nested array pushes onto the same buffer, whose
      // growth would invalidate a reference to an element in it.
      Value read;
      if (!parse_value(read, depth)) return false;
      pending.push_back(std::move(read));
      return true;
    };
    if (!parse_container(depth, ']', "EOF while parsing a list", "expected `,` or `]`", item)) {
      return false;
    }
    // Only now is the count known, so the run is taken once at its exact size. The nodes moved
    // into it own no storage; their strings and runs already lie in the tree.
    Value* run = build_.items(out, pending.size() - base);
    std::uninitialized_move(pending.begin() + static_cast<std::ptrdiff_t>(base), pending.end(),
                            run);
    pending.resize(base);
    Builder::set_end(out, last());
    return true;
  }

  bool parse_object(Value& out, std::size_t depth) {
    std::vector<Value::Member>& pending = scratch_.members;
    const std::size_t base = pending.size();
    const auto member = [&] {
      if (peek() != '"') return fail_here("key must be a string");
      Value::Member read;
      if (!parse_string(read.key)) return false;
      // Taken before white space is skipped, so that it marks the closing quotation mark even when
      // the colon stands on a later line.
      read.key_end = last();
      skip_space();
      if (eof()) return fail_eof("EOF while parsing an object");
      if (peek() != ':') return fail_here("expected `:`");
      ++at_;
      if (!parse_value(read.value, depth)) return false;
      // Repeated keys are all kept, in the order of the text; it is up to the reader of the tree
      // what to make of them, as Value::find and only_member do differently.
      pending.push_back(std::move(read));
      return true;
    };
    if (!parse_container(depth, '}', "EOF while parsing an object", "expected `,` or `}`",
                         member)) {
      return false;
    }
    Value::Member* run = build_.members(out, pending.size() - base);
    std::uninitialized_move(pending.begin() + static_cast<std::ptrdiff_t>(base), pending.end(),
                            run);
    pending.resize(base);
    Builder::set_end(out, last());
    return true;
  }

  // The shared frame of arrays and objects: the opening character is at `at_`; `element`
  // reads one element starting at a non-space character. Ends past the closing character.
  template <class Element>
  bool parse_container(std::size_t depth, char close, std::string_view eof_reason,
                       std::string_view comma_reason, Element element) {
    // This limit bounds the recursion of the parser and with it the use of the call stack. With a
    // limit of 1, "[[1]]" is refused at the second bracket, column 2.
    if (depth > max_depth_) return fail_here("recursion limit exceeded");
    ++at_;
    skip_space();
    if (eof()) return fail_eof(eof_reason);
    // An empty container ends here, because the loop below expects an element first.
    if (peek() == close) {
      ++at_;
      return true;
    }
    for (;;) {
      if (!element()) return false;
      skip_space();
      if (eof()) return fail_eof(eof_reason);
      if (peek() == close) {
        ++at_;
        return true;
      }
      if (peek() != ',') return fail_here(comma_reason);
      ++at_;
      // Looking past the comma tells apart an early end, a closing character and a further
      // element: "[1,]" is refused as a trailing comma at column 4. It also gives `element` the
      // non-space character it relies on.
      skip_space();
      if (eof()) return fail_eof("EOF while parsing a value");
      if (peek() == close) return fail_here("trailing comma");
    }
  }

  std::string_view text_;
  std::size_t max_depth_;
  std::size_t most_values_;
  std::size_t values_ = 0;
  // Tells a stop at the bound from a refusal; both make the steps answer false.
  bool over_bound_ = false;
  Builder& build_;
  Scratch& scratch_;
  std::size_t at_ = 0;
  // The line and the offset of its first byte, kept up while reading so that the end position of
  // each value costs one subtraction.
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  // Filled by position_of at the first refusal, so a text that reads well never pays for it.
  mutable std::vector<std::size_t> line_starts_;
  std::optional<error::Error> failure_;
};

// Mirrors the parser's rules for a tree that is already in memory. `depth` is the number of
// containers around the node, 0 at the root. The nodes get no end positions, as there is no text
// to point into.
Status convert(const nlohmann::json& tree, Value& out, std::size_t depth, std::size_t max_depth,
               Builder& build) {
  using T = nlohmann::json::value_t;
  switch (tree.type()) {
    case T::null:
    case T::discarded:
    case T::binary:
      Builder::set_null(out);
      return {};
    case T::boolean:
      Builder::set_bool(out, tree.get<bool>());
      return {};
    case T::number_unsigned:
      Builder::set_unsigned(out, tree.get<std::uint64_t>());
      return {};
    case T::number_integer: {
      const auto n = tree.get<std::int64_t>();
      // The parser gives Signed to negative numbers only. A 5 that nlohmann holds as signed
      // therefore becomes Unsigned, so that both sources yield the same type.
      if (n >= 0)
        Builder::set_unsigned(out, static_cast<std::uint64_t>(n));
      else
        Builder::set_signed(out, n);
      return {};
    }
    case T::number_float:
      Builder::set_float(out, tree.get<double>());
      return {};
    case T::string:
      build.set_string(out, tree.get_ref<const std::string&>());
      return {};
    case T::array: {
      if (depth + 1 > max_depth) return error::Error::invalid("recursion limit exceeded");
      Value* run = build.items(out, tree.size());
      for (const auto& item : tree) {
        // A failure leaves the rest of the run unconstructed. That does no harm as long as the
        // root is then dropped, because a Value's destructor does not visit its children.
        KIMBET_TRY(convert(item, *new (run++) Value, depth + 1, max_depth, build));
      }
      return {};
    }
    case T::object: {
      if (depth + 1 > max_depth) return error::Error::invalid("recursion limit exceeded");
      Value::Member* run = build.members(out, tree.size());
      // nlohmann's default object keeps its keys unique and sorted, so the members come out in key
      // order and not in that of a source text.
      for (const auto& [key, item] : tree.items()) {
        auto* member = new (run++) Value::Member{build.text(key), {}, {}};
        KIMBET_TRY(convert(item, member->value, depth + 1, max_depth, build));
      }
      return {};
    }
  }
  return {};
}

}  // namespace

Value::Value(const Value& other)
    : type_(other.type_),
      size_(other.size_),
      end_line_(other.end_line_),
      end_column_(other.end_column_),
      payload_(other.payload_) {
  // A scalar holds nothing of its tree; anything else is copied into a tree of its own,
  // one block of just its size (a request waiting its turn holds no more than it needs).
  if (type_ == Type::String || type_ == Type::Array || type_ == Type::Object) {
    // The payload still points into the other tree until build.copy replaces it. The exact size is
    // reserved before copying, so that the strings and runs go into that one block.
    Builder build = Builder::owning(*this);
    storage_->reserve(Builder::copied_bytes(other));
    build.copy(other, *this);
  }
}

// Only the ownership changes hands; the nodes stay where they are, so pointers and views to
// children remain valid. The source keeps its type and payload but no longer owns them, and should
// only be assigned to or destroyed. A node inside a tree owns no storage, so moving it gives a
// value that still depends on that tree, while copying gives an independent one.
Value::Value(Value&& other) noexcept
    : type_(other.type_),
      size_(other.size_),
      end_line_(other.end_line_),
      end_column_(other.end_column_),
      payload_(other.payload_),
      storage_(std::exchange(other.storage_, nullptr)) {}

Value& Value::operator=(const Value& other) {
  // Copied first: `other` may live in the tree this value lets go.
  if (this != &other) *this = Value(other);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  // Without this check release() would free the very tree that is to be kept. For the same reason
  // `other` must not be a node inside the tree this value owns.
  if (this == &other) return *this;
  release();
  type_ = other.type_;
  size_ = other.size_;
  end_line_ = other.end_line_;
  end_column_ = other.end_column_;
  payload_ = other.payload_;
  storage_ = std::exchange(other.storage_, nullptr);
  return *this;
}

Value::~Value() {
  release();
}

std::size_t Value::held_bytes() const {
  // The root alone owns the storage, so a node inside a tree answers 0 whatever lies beneath it.
  return storage_ ? storage_->bytes() : 0;
}

void Value::release() {
  // The type and payload stay as they were and may now dangle, so this is for a value about to be
  // overwritten or destroyed.
  delete storage_;
  storage_ = nullptr;
}

Value Value::empty_object() {
  Value out;
  Builder::set_empty(out, Type::Object);
  return out;
}

std::string_view Value::string() const {
  // A value of another type gives an empty view, which looks the same as an empty string; ask the
  // type where that matters. The view lives as long as the root that owns the characters.
  if (type_ != Type::String) return {};
  return {payload_.chars, size_};
}

std::span<const Value> Value::items() const {
  if (type_ != Type::Array) return {};
  return {payload_.items, size_};
}

std::span<const Value::Member> Value::members() const {
  if (type_ != Type::Object) return {};
  return {payload_.members, size_};
}

const Value* Value::find(std::string_view key) const {
  const auto all = members();
  // Searched from the back so that the last of several equal keys wins: {"a":1,"a":2} gives 2. A
  // value that is not an object has no members and gives null.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

double Value::as_double() const {
  switch (type_) {
    case Type::Unsigned:
      // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(payload_.unsigned_number);
    case Type::Signed:
      return static_cast<double>(payload_.signed_number);
    case Type::Float:
      return payload_.float_number;
    default:
      return 0;
  }
}

nlohmann::json Value::to_nlohmann() const {
  switch (type_) {
    case Type::Null:
      return nullptr;
    case Type::Bool:
      return boolean();
    case Type::Unsigned:
      return unsigned_number();
    case Type::Signed:
      return signed_number();
    case Type::Float:
      return float_number();
    case Type::String:
      return std::string(string());
    case Type::Array: {
      // Created as an array explicitly, since a default nlohmann value is null and an empty array
      // would come out as null. The object below needs the same.
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : items()) out.push_back(item.to_nlohmann());
      return out;
    }
    case Type::Object: {
      nlohmann::json out = nlohmann::json::object();
      // Assigning by key lets a later member replace an earlier one of the same name, in agreement
      // with find().
      for (const auto& member : members())
        out[std::string(member.key)] = member.value.to_nlohmann();
      return out;
    }
  }
  return nullptr;
}

namespace {

// Reads `text` into `root` (null, owning nothing), a tree of its own. False when the text
// holds more than `most_values` values.
Result<bool> read_document(std::string_view text, std::size_t most_values, std::size_t max_depth,
                           Value& root) {
  Builder build = Builder::owning(root);
  Parser parser(text, max_depth, most_values, build);
  return parser.document(root);
}

}  // namespace

Result<std::optional<Value>> parse_bounded(std::string_view text, std::size_t most_values,
                                           std::size_t max_depth) {
  Value root;
  // An empty optional means too many values and is not an error. The part read so far is freed
  // with `root`.
  if (!KIMBET_TRY(read_document(text, most_values, max_depth, root))) return std::nullopt;
  return std::optional<Value>(std::move(root));
}

Result<Value> parse(std::string_view text, std::size_t max_depth) {
  Value root;
  // No text holds more values than the largest count, so the bound is never reached.
  KIMBET_TRY(read_document(text, std::numeric_limits<std::size_t>::max(), max_depth, root));
  return root;
}

Result<Value> from_nlohmann(const nlohmann::json& tree, std::size_t max_depth) {
  Value root;
  Builder build = Builder::owning(root);
  KIMBET_TRY(convert(tree, root, 0, max_depth, build));
  return root;
}

std::string float_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  // Enough for every double in fixed notation: the largest has 309 digits before the point, and
  // the smallest needs 324 places after it.
  char buffer[400];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  std::string out(buffer, ec == std::errc() ? ptr : buffer);
  // Keeps a whole float apart from an integer in messages: 3 is written as "3.0".
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // As unsigned, the bytes of multi-byte characters are 0x80 and above and pass through
    // unchanged; as a signed char they would be negative and count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out.push_back(ch);
    }
  }
  return out + "\"";
}

Status check_depth(const Value& root, std::size_t max_depth) {
  // Keeps its own stack instead of recursing, so that a very deep tree cannot exhaust the call
  // stack. Depths count as in the parser, the root being 1: [[1]] passes a limit of 2 and fails a
  // limit of 1.
  std::vector<std::pair<const Value*, std::size_t>> pending = {{&root, 1}};
  const auto nest = [&](const Value& child, std::size_t depth) {
    if (child.is_array() || child.is_object()) pending.emplace_back(&child, depth + 1);
  };
  while (!pending.empty()) {
    // Copied out, since the entry is popped at once and the pushes below may move the others.
    const auto [value, depth] = pending.back();
    pending.pop_back();
    // Matters for the root alone, as `nest` pushes nothing but arrays and objects.
    if (!value->is_array() && !value->is_object()) continue;
    if (depth > max_depth) return error::Error::invalid("recursion limit exceeded");
    // One of these two loops finds nothing, because items() and members() are empty for the other
    // type.
    for (const Value& item : value->items()) nest(item, depth);
    for (const Value::Member& member : value->members()) nest(member.value, depth);
  }
  return {};
}

std::string describe(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      return "unit value";
    case Value::Type::Bool:
      return value.boolean() ? "boolean `true`" : "boolean `false`";
    case Value::Type::Unsigned:
      return fmt::format("integer `{}`", value.unsigned_number());
    case Value::Type::Signed:
      return fmt::format("integer `{}`", value.signed_number());
    case Value::Type::Float:
      return "floating point `" + float_text(value.float_number()) + "`";
    case Value::Type::String:
      return "string " + json::quoted(value.string());
    case Value::Type::Array:
      return "sequence";
    case Value::Type::Object:
      return "map";
  }
  return "unit value";
}

error::Error error_at(std::string_view reason, Position at) {
  return error::Error::from_json_error(reason, at.line, at.column);
}

}  // namespace kimbet::json
