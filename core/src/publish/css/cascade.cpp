/*
 * Turns the text of a style sheet into rules and settles, for each matched element, which
 * declaration of each property wins. inline_styles gathers the text of the style elements, removes
 * them and passes what read_sheet makes of it to cascade; both read_sheet and the reading of an
 * element's own style attribute go through importance. cascade sorts the matches and lays an
 * element's declarations out from weakest to strongest, so that choosing a winner comes down to
 * keeping the last one of a name.
 */
#include "publish/css/cascade.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "publish/css/index.h"
#include "publish/css/match.h"
#include "publish/css/sheet.h"
#include "publish/dom/style.h"
#include "publish/dom/walk.h"
#include "support/unicode.h"

namespace kimbet::publish::css {
namespace {

constexpr std::string_view kImportant = "important";

// Whether the text holds a "!" outside quotes.
bool has_bang(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      // Inside quotes a backslash takes the next character with it, so an escaped quote does not
      // end the string and a "!" after it still counts as quoted.
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '!') {
      return true;
    }
  }
  return false;
}

// Tests a mere ending, folding only the text's side because kImportant is in lower case;
// "unimportant" passes too, and importance() tells it apart by looking for the "!".
bool ends_important(std::string_view text) {
  if (text.size() < kImportant.size()) return false;
  const std::string_view tail = text.substr(text.size() - kImportant.size());
  return std::equal(tail.begin(), tail.end(), kImportant.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + ('a' - 'A')) : a) == b;
  });
}

std::vector<Declaration> read_declarations(std::string_view block) {
  std::vector<Declaration> out;
  for (auto& [name, value] : dom::declarations(block)) {
    if (auto split = importance(value)) {
      // The first half of the split is a view into value, so it is copied into the declaration.
      out.push_back({std::move(name), std::string(split->first), split->second});
    }
  }
  return out;
}

// One match of a rule on an element.
struct Hit {
  std::uint32_t element;
  std::uint32_t specificity;
  std::uint32_t rule;
};

}  // namespace

std::optional<std::pair<std::string_view, bool>> importance(std::string_view value) {
  // The result is a view into the caller's text. "red ! important" leaves "red !" once the word is
  // cut, then "red" and true; "red !important !important" still holds a "!" after one cut and
  // gives none.
  value = support::unicode::trim(value);
  bool important = false;
  if (ends_important(value)) {
    std::string_view rest =
        support::unicode::trim(value.substr(0, value.size() - kImportant.size()));
    if (rest.ends_with('!')) {
      value = support::unicode::trim(rest.substr(0, rest.size() - 1));
      important = true;
    }
  }
  if (value.empty() || has_bang(value)) return std::nullopt;
  return std::pair{value, important};
}

std::vector<Rule> read_sheet(std::string_view css) {
  const std::string text = strip_comments(css);
  std::vector<Rule> rules;
  for (const Item& item : items(text)) {
    if (item.kind != Item::Kind::Rule) continue;
    auto selectors = parse_list(item.prelude);
    // One unreadable selector costs the whole rule: "a, b::before" styles no a either.
    if (!selectors) continue;
    auto declarations = read_declarations(*item.block);
    if (declarations.empty()) continue;
    rules.push_back({std::move(*selectors), std::move(declarations)});
  }
  return rules;
}

void cascade(const std::vector<Rule>& rules, dom::Element& root) {
  const Index index(root);
  std::vector<Hit> hits;
  for (std::uint32_t number = 0; number < rules.size(); ++number) {
    for (const Complex& selector : rules[number].selectors) {
      each_match(selector, index, [&](std::uint32_t element) {
        // A rule whose list matches an element through two selectors gives two hits; the duplicate
        // declarations are harmless, since only the last of a name is kept.
        hits.push_back({element, selector.specificity.packed(), number});
        return true;
      });
    }
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return std::tie(a.element, a.specificity, a.rule) < std::tie(b.element, b.specificity, b.rule);
  });

  // Worked out for every element before any style attribute changes, since the index
  // reads the tree's attributes.
  std::vector<std::pair<dom::Element*, std::string>> styles;
  // Views into the rules and into own, which lives for one element only, so the style text has to
  // be put together before the loop goes on.
  std::vector<std::pair<std::string_view, std::string_view>> sequence;
  std::unordered_map<std::string_view, std::size_t> winners;
  for (std::size_t from = 0; from < hits.size();) {
    const std::uint32_t element = hits[from].element;
    std::size_t to = from;
    while (to < hits.size() && hits[to].element == element) ++to;
    dom::Element& target = *index.entries()[element].element;
    std::vector<Declaration> own;
    if (auto style = target.attr("style")) own = read_declarations(*style);

    sequence.clear();
    // Two passes give the order: normal from rules, normal of its own, important from rules,
    // important of its own. With "color:red !important" in a rule and "color:blue" on the element,
    // the sequence is blue, red, and red wins.
    for (const bool important : {false, true}) {
      for (std::size_t at = from; at < to; ++at) {
        for (const Declaration& declaration : rules[hits[at].rule].declarations) {
          if (declaration.important == important) {
            sequence.emplace_back(declaration.name, declaration.value);
          }
        }
      }
      for (const Declaration& declaration : own) {
        if (declaration.important == important)
          sequence.emplace_back(declaration.name, declaration.value);
      }
    }
    // A map once grown for a crowded element would make every later clearing as slow.
    if (winners.bucket_count() > 256) winners = {};
    winners.clear();
    // Later places overwrite earlier ones, so each name ends up with the place of its strongest
    // declaration.
    for (std::size_t at = 0; at < sequence.size(); ++at) winners[sequence[at].first] = at;
    std::string style;
    for (std::size_t at = 0; at < sequence.size(); ++at) {
      // Keeps a declaration only at its winning place: color:red, margin:0, color:blue becomes
      // "margin:0;color:blue". The "!important" itself is not written back.
      if (winners[sequence[at].first] != at) continue;
      if (!style.empty()) style += ';';
      style.append(sequence[at].first).append(":").append(sequence[at].second);
    }
    styles.emplace_back(&target, std::move(style));
    from = to;
  }
  for (auto& [element, style] : styles) element->set_attr("style", std::move(style));
}

void inline_styles(dom::Element& root) {
  std::string sheet;
  auto gather = [&sheet](const dom::Element& element) {
    if (element.name != "style") return;
    for (const dom::Node& child : element.children) {
      if (const std::string* text = child.text()) sheet += *text;
    }
    // Keeps the end of one style element's text from running into the start of the next.
    sheet += '\n';
  };
  dom::each(root.children, gather);
  auto is_style = [](const dom::Node& node) {
    const dom::Element* element = node.element();
    return element != nullptr && element->name == "style";
  };
  // The walk below erases among the children of the elements it visits, starting under the root,
  // so the root's own children are handled here.
  std::erase_if(root.children, is_style);
  dom::each_mut(root.children,
                [&](dom::Element& element) { std::erase_if(element.children, is_style); });
  // Comes after the removal, so that style elements do not count as siblings for selectors such as
  // :first-child.
  cascade(read_sheet(sheet), root);
}

}  // namespace kimbet::publish::css
