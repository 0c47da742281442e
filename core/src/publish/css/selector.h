#pragma once
// CSS selectors for the inliner: parsed once per style sheet, matched against an index of
// the element tree (index.h, match.h). What a static page can decide is read: type, "*",
// id, class, the attribute forms [a], =, ^=, $=, *=, ~= and |= (with the "i" and "s"
// flags), :not() over a selector list, :first-child, :last-child, :only-child,
// :nth-child(), :nth-last-child(), :nth-of-type(), :nth-last-of-type(), :first-of-type,
// :last-of-type, :only-of-type, :root, :empty, :link and :any-link, and the descendant,
// ">", "+" and "~" combinators. Pseudo-elements, namespaces, other pseudo-classes and
// anything malformed make the selector unreadable: a browser drops a rule whose selector
// list it cannot read, and so does the inliner.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::publish::css {

// (ids, classes, attributes and pseudo-classes, types), each counted up to 1023.
struct Specificity {
  std::uint32_t ids = 0;
  std::uint32_t classes = 0;
  std::uint32_t types = 0;
  auto operator<=>(const Specificity&) const = default;
  // The three counts in one number that orders as the triple does.
  std::uint32_t packed() const { return ids << 20 | classes << 10 | types; }
};

// The An+B of the nth pseudo-classes; A and B are clamped to 32-bit signed integers, as
// browsers store them.
struct Nth {
  std::int64_t a = 0;
  std::int64_t b = 0;
  // Whether some n >= 0 gives A*n + B == position (1-based).
  bool matches(std::int64_t position) const;
  bool operator==(const Nth&) const = default;
};

enum class Combinator : std::uint8_t { Descendant, Child, Adjacent, Sibling };

enum class AttrOp : std::uint8_t { Exists, Equals, Prefix, Suffix, Contains, Word, Dash };

struct Complex;

struct Simple {
  enum class Kind : std::uint8_t {
    Type,
    Id,
    Class,
    Attribute,
    Not,
    NthChild,  // also first-child (0n+1)
    NthLastChild,
    NthOfType,
    NthLastOfType,
    Root,
    Empty,
    Link,
  };
  Kind kind = Kind::Type;
  std::string name;   // Type: as written; Id, Class: the name; Attribute: in lower case
  std::string value;  // Type: the name in lower case; Attribute: the value compared
  AttrOp op = AttrOp::Exists;
  bool caseless = false;  // Attribute: the "i" flag
  Nth nth;
  std::vector<Complex> list;  // Not: its selectors
};

// One compound: simple selectors that all hold of one element ("*" leaves none).
struct Compound {
  std::vector<Simple> simples;
};

// A complex selector: compounds from left to right, and between compound i and i + 1 the
// combinator i.
struct Complex {
  std::vector<Compound> compounds;
  std::vector<Combinator> combinators;
  Specificity specificity;
};

// A selector list (comma-separated); none when any of its selectors is unreadable or
// empty. :not() nests at most 32 deep.
std::optional<std::vector<Complex>> parse_list(std::string_view text);

// One selector; none when unreadable or when the text is a list.
std::optional<Complex> parse(std::string_view text);

}  // namespace kimbet::publish::css
