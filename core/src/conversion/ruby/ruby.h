#pragma once
// Ruby: the reading of a word set small over it, as Japanese writers mark it in plain text.
// Two notations are read: "｜親文字《ルビ》" (the bar full width or ASCII; without a bar the
// base is the run of kanji right before "《" and the reading all kana, and a bar right before
// "《" only escapes it),
// and "{親文字|ルビ}" with mono ruby "{親文字|おや|も|じ}", one reading per base character.
// The document keeps what was typed; these find the annotations and rewrite a text leaf.
// Indices count characters (Unicode scalar values).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::ruby {

// One annotation: the markup from..to, its base base_from..base_to inside it, and one
// reading over the whole base, one per base character, or none for a bar that only escapes
// a "《" (whose base is then empty).
struct Ruby {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t base_from = 0;
  std::size_t base_to = 0;
  std::vector<std::string> readings;  // UTF-8
  friend bool operator==(const Ruby&, const Ruby&) = default;
};

// The annotations of a text, in order and never overlapping. Markup inside a web address is
// not read. A bar's base and each "《》" reading hold at most 20 characters, braced content at
// most 100; a line feed or U+FFFC inside the markup, or an empty base or reading, makes none.
std::vector<Ruby> rubies(std::u32string_view text);

// The text (UTF-8) with each annotation written base（reading）; an escaping bar is dropped.
std::string plain(std::string_view text);

enum class Form { Html, Plain };

// Whether the node may hold an annotation: a Text leaf with a "《" or a "{" in it. Every other
// node ruby_nodes gives back as it is.
bool may_annotate(const model::Node& node);

// The nodes that replace one node: a Text leaf with annotations becomes, in the HTML form,
// Text leaves and InlineHtml "<ruby>", "<rp>（</rp><rt>reading</rt><rp>）</rp>" and
// "</ruby>" leaves (readings escaped), in the plain form one Text leaf of plain(); any other
// node, and a Text leaf without annotations, comes back as it is.
std::vector<model::Node> ruby_nodes(model::Node node, Form form);

}  // namespace kimbet::conversion::ruby
