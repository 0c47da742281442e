#pragma once
// Headings of the document model: the heading list, heading anchors (their HTML ids) and
// the table of contents that replaces the "[toc]" marker. None of these fails.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"

namespace kimbet::conversion::model {

// The marker leaf that parse leaves for a top-level "[toc]" paragraph.
inline constexpr std::string_view kTocMarker = "<!-- kimbet:toc -->\n";

struct HeadingEntry {
  std::string text;  // plain text of the heading's children
  std::uint8_t level;
  std::string id;  // empty when the heading has none
  friend bool operator==(const HeadingEntry&, const HeadingEntry&) = default;
};

// Every heading, depth first in document order; headings inside headings are not listed.
std::vector<HeadingEntry> headings(std::span<const Node> nodes);

// The slug of a heading text: lower-cased (full Unicode mapping), every character that is
// not a letter, mark, number, connector punctuation, space or hyphen-minus removed, spaces
// made hyphens. Nothing is trimmed.
std::string anchor(std::string_view text);

// One anchor per text, in order, all different: a repeated slug gets "-1", "-2", ...
std::vector<std::string> anchors(std::span<const std::string> texts);

// The same one text at a time: each anchor depends on the texts before it only.
class AnchorMaker {
 public:
  std::string next(std::string_view text);

 private:
  std::map<std::string, std::uint64_t, std::less<>> counts_;
};

// Sets the id of the n-th heading (in the order of `headings`) to the n-th anchor, or to
// none once the anchors run out.
void assign_anchors(std::vector<Node>& nodes, std::span<const std::string> anchors);

// Gives each heading (in the order of `headings`) the next anchor of `maker` for its text.
void assign_anchors(std::vector<Node>& nodes, AnchorMaker& maker);

// Replaces every top-level marker leaf by the table of contents of the document's
// headings (wrapped in a nav element when `html`), or removes the markers when there is no
// heading.
void toc(std::vector<Node>& nodes, bool html);

// The nested bullet list of the entries from `level` down; items link to the headings'
// ids when `html`, else hold their plain text.
Node toc_list(std::span<const HeadingEntry> entries, std::uint8_t level, bool html);

}  // namespace kimbet::conversion::model
