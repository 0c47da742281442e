/*
 * Lists the headings of a node tree, derives unique ids from their text and builds a nested table
 * of contents. Reading and assigning share one traversal, so the n-th listed heading is also the
 * n-th to receive an anchor. The HTML table links to the ids stored in the headings at that
 * moment, so anchors have to be assigned before toc runs.
 */
#include "conversion/model/headings.h"

#include <algorithm>
#include <map>

#include <unicode/utf8.h>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::model {

namespace {

// Calls `visit` for every Heading, depth first in document order, without entering them.
template <class NodeT, class Visit>
void for_each_heading(std::span<NodeT> nodes, Visit&& visit) {
  // Each stack entry is a sibling list and the index of its next node. The lists are borrowed from
  // the tree, so a visitor may change the heading it gets but must not resize a list being walked.
  std::vector<std::pair<std::span<NodeT>, std::size_t>> stack{{nodes, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list.size()) {
      stack.pop_back();
      continue;
    }
    NodeT& node = list[next++];
    if (node.kind() == Kind::Heading) {
      visit(node);
    } else if (node.is_container() && !node.children().empty()) {
      // Growing the stack may invalidate list and next, so neither is used after this; next has
      // already moved past the node.
      stack.emplace_back(std::span<NodeT>(node.children()), 0);
    }
  }
}

// Letters, marks, numbers and connector punctuation, spaces and hyphen-minus.
bool kept_in_slug(char32_t c) {
  using support::unicode::Category;
  if (c == ' ' || c == '-') return true;
  Category k = support::unicode::category(c);
  // The comparison depends on the order in which Category lists its values; reordering them would
  // change slugs.
  return k <= Category::No || k == Category::Pc;
}

}  // namespace

std::vector<HeadingEntry> headings(std::span<const Node> nodes) {
  std::vector<HeadingEntry> out;
  for_each_heading(nodes, [&](const Node& heading) {
    const HeadingData& data = heading.heading();
    out.push_back(HeadingEntry{plain(heading.children()), data.level, data.id.value_or("")});
  });
  return out;
}

std::string anchor(std::string_view text) {
  const std::string lower = support::unicode::to_lower(text);
  std::string out;
  for (int32_t i = 0, n = static_cast<int32_t>(lower.size()); i < n;) {
    UChar32 c;
    U8_NEXT(lower.data(), i, n, c);
    // U8_NEXT gives a negative value for ill-formed bytes, which are dropped before the cast. "C++
    // & Go" becomes "c--go": the signs vanish, but both spaces stay as hyphens.
    if (c < 0 || !kept_in_slug(static_cast<char32_t>(c))) continue;
    if (c == ' ') {
      out.push_back('-');
    } else {
      support::utf8::append(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

std::string AnchorMaker::next(std::string_view text) {
  const std::string base = anchor(text);
  std::string candidate = base;
  // Suffixed candidates are checked too, since a heading may itself read like one: after "a" and
  // "a-1", another "a" tries "a-1", finds it taken and gets "a-2".
  while (counts_.contains(candidate)) {
    std::uint64_t n = ++counts_[base];
    candidate = base + "-" + std::to_string(n);
  }
  // The issued anchor is recorded as a base of its own, so a later text "a-1" cannot repeat a
  // generated "a-1" and gets "a-1-1".
  counts_[candidate] = 0;
  return candidate;
}

std::vector<std::string> anchors(std::span<const std::string> texts) {
  AnchorMaker maker;
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(maker.next(text));
  return out;
}

void assign_anchors(std::vector<Node>& nodes, std::span<const std::string> anchors) {
  std::size_t n = 0;
  for_each_heading(std::span<Node>(nodes), [&](Node& heading) {
    if (n < anchors.size()) {
      heading.heading().id = anchors[n];
    } else {
      heading.heading().id.reset();
    }
    ++n;
  });
}

// Ids already present are overwritten. Passing the same maker for several trees keeps ids distinct
// across them.
void assign_anchors(std::vector<Node>& nodes, AnchorMaker& maker) {
  for_each_heading(std::span<Node>(nodes), [&](Node& heading) {
    heading.heading().id = maker.next(plain(heading.children()));
  });
}

Node toc_list(std::span<const HeadingEntry> entries, std::uint8_t level, bool html) {
  std::vector<Node> items;
  for (std::size_t i = 0; i < entries.size();) {
    const HeadingEntry& entry = entries[i];
    if (entry.level <= level) {
      Node content =
          html ? Node::link(Kind::Link, LinkData{LinkType::Inline, "#" + entry.id, "", ""},
                            {Node::text(entry.text)})
               : Node::text(entry.text);
      items.push_back(Node::container(Kind::Item, {std::move(content)}));
      ++i;
      continue;
    }
    // A run of deeper entries becomes a nested list inside the last item.
    std::size_t end = i;
    while (end < entries.size() && entries[end].level > level) ++end;
    // The level rises by one per call and stays at or below the run's levels, so it cannot
    // overflow. From level 1, the levels 1, 3, 2 give one item whose nested list has an empty item
    // holding the 3, then the 2.
    Node nested = toc_list(entries.subspan(i, end - i), static_cast<std::uint8_t>(level + 1), html);
    if (items.empty()) items.push_back(Node::container(Kind::Item));
    items.back().children().push_back(std::move(nested));
    i = end;
  }
  return Node::list(std::nullopt, std::move(items));
}

void toc(std::vector<Node>& nodes, bool html) {
  auto is_marker = [](const Node& n) { return n.kind() == Kind::Html && n.text() == kTocMarker; };
  if (std::none_of(nodes.begin(), nodes.end(), is_marker)) return;
  // The entries are copied out before the loops below move the nodes away.
  std::vector<HeadingEntry> entries = headings(nodes);
  std::vector<Node> out;
  out.reserve(nodes.size());
  if (entries.empty()) {
    for (Node& n : nodes) {
      if (!is_marker(n)) out.push_back(std::move(n));
    }
    nodes = std::move(out);
    return;
  }
  // Starting at the shallowest level present avoids empty outer items when, say, the headings
  // begin at level 2.
  std::uint8_t level =
      std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.level < b.level;
      })->level;
  const Node list = toc_list(entries, level, html);
  for (Node& n : nodes) {
    if (!is_marker(n)) {
      out.push_back(std::move(n));
      continue;
    }
    if (html) out.push_back(Node::leaf(Kind::Html, "<nav class=\"toc\">\n"));
    // Copied rather than moved, because several markers may each need the list.
    out.push_back(list);
    if (html) out.push_back(Node::leaf(Kind::Html, "</nav>\n"));
  }
  nodes = std::move(out);
}

}  // namespace kimbet::conversion::model
