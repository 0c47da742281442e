/*
 * Builds hostile Markdown texts of a chosen size. inputs() pairs a name with a generator for each
 * shape, and the generators put their text together from repeat(), cat() and nest(). They keep no
 * state, so the same size gives the same text, and a caller can ask one generator for several
 * sizes and compare the parser's work on them.
 */
#pragma once
// Test and benchmark inputs that make naive Markdown parsers slow: deep nesting, piles of
// unmatched delimiters and unclosed constructs. Each generator makes about `bytes` bytes.
// Shared by the pathological test and the parser benchmark.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kimbet::markdown::pathological {

// The name labels failures, and make may be called as often as needed with different sizes.
struct Input {
  const char* name;
  std::function<std::string(std::size_t bytes)> make;
};

// Appends whole pieces until the size is reached, so the result may run over by less than one
// piece: "[a" at 5 bytes gives 6. The piece must not be empty, or the loop would not end.
inline std::string repeat(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// The pieces one after another.
template <class... Pieces>
std::string cat(const Pieces&... pieces) {
  // The fold below appends from left to right, so the pieces keep the order of the arguments.
  std::string out;
  (out.append(pieces), ...);
  return out;
}

// `open` repeated to half the size, then `close` as often.
inline std::string nest(const std::string& open, const std::string& middle,
                        const std::string& close, std::size_t bytes) {
  // Openers and closers are equal in number, not in bytes, and there is at least one pair. For "["
  // and "](b)" at 1000 bytes, 1000 / 5 + 1 gives 201 pairs, or 1006 bytes with a middle of one
  // letter.
  std::size_t n = bytes / (open.size() + close.size()) + 1;
  std::string out;
  out.reserve(bytes + middle.size());
  for (std::size_t i = 0; i < n; ++i) out += open;
  out += middle;
  for (std::size_t i = 0; i < n; ++i) out += close;
  return out;
}

inline std::vector<Input> inputs() {
  return {
      {"nested brackets", [](std::size_t b) { return nest("[", "a", "]", b); }},
      {"nested links", [](std::size_t b) { return nest("[", "a", "](b)", b); }},
      {"link openers", [](std::size_t b) { return repeat("[a", b); }},
      {"link closers", [](std::size_t b) { return repeat("a]", b); }},
      {"unclosed inline links", [](std::size_t b) { return repeat("[a](b", b); }},
      {"unclosed pointy links", [](std::size_t b) { return repeat("[a](<b", b); }},
      {"unclosed titles", [](std::size_t b) { return repeat("[a](b \"c", b); }},
      {"emphasis openers", [](std::size_t b) { return repeat("*a ", b); }},
      {"emphasis closers", [](std::size_t b) { return repeat("a_ ", b); }},
      {"mismatched emphasis", [](std::size_t b) { return repeat("*a_ ", b); }},
      {"nested strong emphasis", [](std::size_t b) { return nest("*a **a ", "b", " a** a*", b); }},
      {"rule of three", [](std::size_t b) { return cat("a**b", repeat("c* ", b)); }},
      {"emphasis in link openers", [](std::size_t b) { return repeat("[ a_", b); }},
      {"links and emphasis", [](std::size_t b) { return repeat("**x [a*b**c*](d)", b); }},
      {"backtick runs",
       [](std::size_t b) {
         std::string s;
         // Runs of 1, 2, 3 and so on backticks, each after an "e". A code span closes only at a
         // run of equal length, so no run finds a partner. At 1000 bytes there are 44 runs; the
         // lengths start again only after about 2 MB.
         for (std::size_t i = 1; s.size() < b; ++i) s += cat("e", std::string(i % 2000, '`'));
         return s;
       }},
      {"unmatched backticks", [](std::size_t b) { return repeat("`a ``b ", b); }},
      {"nested block quotes", [](std::size_t b) { return cat(repeat("> ", b), "a\n"); }},
      {"block quote lazy lines",
       [](std::size_t b) { return cat(repeat("> ", b / 4), "a\n", repeat("b\n", b / 2)); }},
      {"nested list markers", [](std::size_t b) { return cat(repeat("- ", b), "a\n"); }},
      {"nested ordered markers", [](std::size_t b) { return cat(repeat("1. ", b), "a\n"); }},
      {"deep lists with blank lines",
       [](std::size_t b) { return cat(repeat("* ", b / 2), "a\n", std::string(b / 2, '\n')); }},
      {"deep lists with code",
       [](std::size_t b) { return cat(repeat("- ", b / 2), "```\n", std::string(b / 2, '\n')); }},
      {"link reference definitions",
       [](std::size_t b) {
         std::string s;
         for (std::size_t i = 0; s.size() < b; ++i) {
           // Each label is new, so the table of definitions grows with the input: 1000 bytes give
           // 64 of them, l0 to l63.
           s += cat("[l", std::to_string(i), "]: /u", std::to_string(i), " 't'\n");
         }
         // The leading newline makes a blank line after the last definition. The paragraph then
         // looks up labels in the shortcut, collapsed and full forms, which needs a size that
         // reaches l3.
         return cat(s, "\n[l1] [l2][] [x][l3]\n");
       }},
      {"reference lookups",
       [](std::size_t b) { return cat("[x]: /u\n\n", repeat("[x] [y] ", b)); }},
      {"long labels",
       [](std::size_t b) {
         // Half the size goes to the letters and half to the brackets around them: at 1000 bytes,
         // 500 letters inside 251 pairs.
         return cat("[x]: /u\n\n", nest("[", std::string(b / 2, 'a'), "]", b / 2));
       }},
      {"unclosed comments", [](std::size_t b) { return cat("a ", repeat("<!--", b)); }},
      {"unclosed instructions", [](std::size_t b) { return repeat("a <?", b); }},
      {"unclosed declarations", [](std::size_t b) { return repeat("a <!A", b); }},
      {"unclosed cdata", [](std::size_t b) { return repeat("a <![CDATA[", b); }},
      {"unclosed attributes", [](std::size_t b) { return repeat("<a x='", b); }},
      {"entities", [](std::size_t b) { return repeat("&amp;&#1234;&bogus; ", b); }},
      {"dollars", [](std::size_t b) { return repeat("$a ", b); }},
      {"double dollars", [](std::size_t b) { return repeat("$$a ", b); }},
      {"wiki openers", [](std::size_t b) { return repeat("[[a ", b); }},
      {"footnote references",
       [](std::size_t b) { return cat(repeat("[^a]", b), "\n\n[^a]: x\n"); }},
      {"tildes and carets", [](std::size_t b) { return repeat("~a ^b ~~c ", b); }},
      {"wide table",
       [](std::size_t b) {
         // The three pieces are two bytes each, so the three rows get the same number of cells,
         // 167 at 1000 bytes. A table needs its delimiter row to match the header in this.
         return cat(repeat("|a", b / 3), "\n", repeat("|-", b / 3), "\n", repeat("|x", b / 3),
                    "\n");
       }},
      {"long table", [](std::size_t b) { return cat("|a|b|\n|-|-|\n", repeat("|x|y|\n", b)); }},
      {"thematic break markers", [](std::size_t b) { return cat(repeat("* ", b), "a\n"); }},
      {"html block lines", [](std::size_t b) { return cat("<div>\n", repeat("x\n", b)); }},
  };
}

}  // namespace kimbet::markdown::pathological
