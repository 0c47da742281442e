/*
 * Turns a style sheet into one that can be written into style attributes, and lists selectors that
 * match something in the page but cannot travel that way. The :root variables are collected from
 * the whole sheet first, since a rule may use one declared further down. Each rule's declarations
 * then pass through variables, calc, physical names and the font shorthand, while its selectors
 * are expanded and settled for the page's language. A selector that still has dynamic parts or a
 * comma in parentheses is tried on the parsed page in stripped form, and noted only when that
 * matches.
 */
#include "publish/inline/prepare.h"

#include <algorithm>
#include <array>

#include "conversion/text/escape.h"
#include "publish/css/cascade.h"
#include "publish/css/match.h"
#include "publish/css/selector.h"
#include "publish/css/sheet.h"
#include "publish/dom/parse.h"
#include "publish/dom/style.h"
#include "publish/inline/calcs.h"
#include "support/unicode.h"

namespace kimbet::publish::inline_ {
namespace {

using dom::Declaration;

// Bounds the text one expand_is call may form, since lists multiply: ten :is lists of four entries
// in one selector would stand for over a million selectors.
constexpr std::size_t kMostExpandedText = 4 * 1024 * 1024;
constexpr std::string_view kLang = ":lang(";

// Left out whatever their value: print-only or without effect where the copy lands.
constexpr std::array<std::string_view, 17> kDropped = {"widows",
                                                       "orphans",
                                                       "box-sizing",
                                                       "object-fit",
                                                       "line-break",
                                                       "break-after",
                                                       "break-before",
                                                       "break-inside",
                                                       "unicode-bidi",
                                                       "color-scheme",
                                                       "page-break-after",
                                                       "page-break-before",
                                                       "page-break-inside",
                                                       "text-spacing-trim",
                                                       "print-color-adjust",
                                                       "hanging-punctuation",
                                                       "-webkit-print-color-adjust"};

// Left out with this value only: the destination's default anyway.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kDroppedValues = {{
    {"hyphens", "manual"},
    {"-webkit-hyphens", "manual"},
    {"display", "table-header-group"},
    {"word-break", "normal"},
    {"table-layout", "auto"},
    {"font-variant-numeric", "proportional-nums"},
}};

// Single-colon names removed with their argument by strip_dynamic.
constexpr std::array<std::string_view, 19> kDynamic = {
    "is",          "has",          "dir",          "lang",         "after",
    "hover",       "focus",        "where",        "before",       "marker",
    "active",      "target",       "visited",      "selection",    "first-line",
    "placeholder", "first-letter", "focus-within", "focus-visible"};

constexpr std::array<std::string_view, 9> kSizeWords = {
    "small", "large", "medium", "larger", "smaller", "x-small", "x-large", "xx-small", "xx-large"};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_pseudo_name_char(char c) {
  return is_ascii_letter(c) || is_digit(c) || c == '-';
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

// `from` must not be empty, or the loop would not end. The search goes on behind the inserted
// text, so a `to` that contains `from` is not replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The body's text without its tags, as far as "<" ... ">" pairs go.
std::string without_tags(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t open = body.find('<', at);
    const std::size_t close = open == std::string_view::npos ? open : body.find('>', open + 1);
    // A "<" that no ">" follows ends the loop and the rest counts as text, so "1 < 2" comes back
    // whole.
    if (close == std::string_view::npos) break;
    out.append(body.substr(at, open - at));
    at = close + 1;
  }
  out.append(body.substr(at));
  return out;
}

struct Sides {
  std::string_view start;
  std::string_view end;
};

// The physical name of a property: logical parts replaced by the page's sides.
std::string physical(std::string name, const Sides& sides) {
  // The inset names come first because they lose their prefix: the replacements below would make
  // "inset-top" of "inset-block-start". Elsewhere only the logical part changes, as
  // "margin-inline-start" becomes "margin-left" on a left-to-right page. A name without start or
  // end, such as "padding-inline", stays.
  if (name == "inset-block-start") return "top";
  if (name == "inset-block-end") return "bottom";
  if (name == "inset-inline-start") return std::string(sides.start);
  if (name == "inset-inline-end") return std::string(sides.end);
  replace_all(name, "inline-start", sides.start);
  replace_all(name, "inline-end", sides.end);
  replace_all(name, "block-start", "top");
  replace_all(name, "block-end", "bottom");
  return name;
}

bool dropped(const Declaration& declaration) {
  if (std::find(kDropped.begin(), kDropped.end(), declaration.first) != kDropped.end()) return true;
  // Name and value must both equal an entry exactly, so "manual !important" is not dropped for
  // hyphens.
  const std::pair<std::string_view, std::string_view> pair{declaration.first, declaration.second};
  return std::find(kDroppedValues.begin(), kDroppedValues.end(), pair) != kDroppedValues.end();
}

bool is_size_token(std::string_view token) {
  // Exactly three digits are a weight, so "700" is passed over while "12px" and ".9em" are sizes.
  // The token must not be empty.
  const bool weight = token.size() == 3 && std::all_of(token.begin(), token.end(), is_digit);
  if ((is_digit(token.front()) || token.front() == '.') && !weight) return true;
  return std::find(kSizeWords.begin(), kSizeWords.end(), token) != kSizeWords.end();
}

// The longhands of a font shorthand; the shorthand itself when it names no size. An
// "!important" goes onto every longhand.
std::vector<Declaration> font_longhands(std::string_view value) {
  // "italic 700 12px/1.5 serif" gives font-style italic, font-weight 700, font-size 12px,
  // line-height 1.5 and font-family serif. The importance is taken off first, or it would end up
  // in the family.
  std::string_view bare = value;
  std::string importance;
  if (auto split = css::importance(value); split && split->second) {
    bare = split->first;
    importance = " !important";
  }
  const std::vector<std::string> tokens = dom::split_top(bare, ' ');
  const auto size = std::find_if(tokens.begin(), tokens.end(),
                                 [](const std::string& token) { return is_size_token(token); });
  if (size == tokens.end()) return {{"font", std::string(value)}};
  std::vector<Declaration> out;
  auto add = [&](std::string name, std::string_view text) {
    out.emplace_back(std::move(name), std::string(text) + importance);
  };
  // Words before the size that fit no case here, such as "normal", yield no longhand.
  for (auto token = tokens.begin(); token != size; ++token) {
    if (*token == "italic" || *token == "oblique") {
      add("font-style", *token);
    } else if (*token == "small-caps") {
      add("font-variant", *token);
    } else if (*token == "bold" || *token == "bolder" || *token == "lighter" ||
               (token->size() == 3 && std::all_of(token->begin(), token->end(), is_digit))) {
      add("font-weight", *token);
    }
  }
  const std::size_t slash = size->find('/');
  add("font-size", std::string_view(*size).substr(0, slash));
  if (slash != std::string::npos && slash + 1 < size->size()) {
    add("line-height", std::string_view(*size).substr(slash + 1));
  }
  std::string family;
  for (auto token = size + 1; token != tokens.end(); ++token) {
    if (!family.empty()) family += ' ';
    family += *token;
  }
  if (!family.empty()) add("font-family", family);
  return out;
}

// The declarations of one rule as they travel.
std::vector<Declaration> rewrite(std::string_view block, const Vars& vars, const Sides& sides) {
  std::vector<Declaration> out;
  // Variables are filled in before calc is worked out, as a calc may contain them, and `dropped`
  // looks last, at final names and values: "hyphens: var(--h)" goes when --h is "manual". A
  // declaration whose variables do not resolve is left out and the rest of the rule stays.
  for (auto& [name, value] : dom::declarations(block)) {
    if (name.starts_with("--")) continue;
    auto resolved = resolve_vars(value, vars);
    if (!resolved) continue;
    const std::string computed = calcs(*resolved);
    std::vector<Declaration> results;
    if (name == "font") {
      results = font_longhands(computed);
    } else {
      results.emplace_back(physical(std::move(name), sides), computed);
    }
    for (Declaration& result : results) {
      if (!dropped(result)) out.push_back(std::move(result));
    }
  }
  return out;
}

// The custom properties of the :root rules, each resolved once.
Vars root_vars(const std::vector<css::Item>& items) {
  Vars vars;
  for (const css::Item& item : items) {
    if (item.kind != css::Item::Kind::Rule) continue;
    const auto selectors = dom::split_top(item.prelude, ',');
    // Only a selector that is exactly ":root" counts, alone or in a list; ":root.dark" and rules
    // inside @media do not. A later declaration replaces an earlier one.
    if (std::find(selectors.begin(), selectors.end(), ":root") == selectors.end()) continue;
    for (auto& [name, value] : dom::declarations(*item.block)) {
      if (name.starts_with("--")) vars[name] = std::move(value);
    }
  }
  // Each value is resolved against the untouched `vars`, not the map being changed, so the result
  // does not depend on the map's order. One that does not resolve keeps its raw text.
  Vars resolved = vars;
  for (auto& [name, value] : resolved) {
    if (auto found = resolve_vars(vars.at(name), vars)) value = calcs(*found);
  }
  return resolved;
}

bool parses_and_matches(const css::Index& probe, std::string_view selector) {
  const auto parsed = css::parse(selector);
  return parsed && css::any_match(*parsed, probe);
}

// The selectors one selector of a rule stands for on this page.
std::vector<std::string> settled(std::string_view selector, std::string_view lang) {
  std::vector<std::string> out;
  // Lists are expanded first because a :lang may stand inside one: ":is(:lang(ja), :lang(ko)) p"
  // on a page in "ja" leaves just "* p". When no language fits, nothing remains, and the selector
  // is not noted as lost either.
  for (const std::string& expanded : expand_is(selector)) {
    if (auto kept = resolve_lang(expanded, lang)) out.push_back(std::move(*kept));
  }
  return out;
}

}  // namespace

void Lost::add(std::string_view selector) {
  if (seen_.emplace(selector).second) list_.emplace_back(selector);
}

// Takes the leftmost :is or :where, forms one text per entry and puts these back, so lists further
// right or nested are opened in later rounds. A list that never closes, or too much text, gives an
// empty result rather than part of one.
std::vector<std::string> expand_is(std::string_view selector) {
  std::vector<std::string> out;
  std::vector<std::string> pending{std::string(support::unicode::trim(selector))};
  std::size_t written = 0;
  while (!pending.empty()) {
    std::string current = std::move(pending.back());
    pending.pop_back();
    const std::size_t is = current.find(":is(");
    const std::size_t where = current.find(":where(");
    if (is == std::string::npos && where == std::string::npos) {
      out.push_back(std::string(support::unicode::trim(current)));
      continue;
    }
    const bool by_is = is != std::string::npos && (where == std::string::npos || is < where);
    const std::size_t start = by_is ? is : where;
    const std::size_t inside = start + (by_is ? 4 : 7);
    const std::size_t end = closing(current, inside);
    if (end == std::string::npos) return {};
    const std::string_view text = current;
    const std::string_view prefix = text.substr(0, start);
    const std::string_view suffix = text.substr(end + 1);
    // A type name or "*" must lead its compound selector, so such an entry goes before what is
    // already there: in "div .x:is(p, .y)" the prefix is "div .x" and `compound` ends at 4, which
    // gives "div p.x" and "div .x.y".
    const bool attached = !prefix.empty() && !is_space(prefix.back()) &&
                          std::string_view("(+>~").find(prefix.back()) == std::string_view::npos;
    std::size_t compound = prefix.size();
    while (compound > 0 && !is_space(prefix[compound - 1]) &&
           std::string_view("+>~").find(prefix[compound - 1]) == std::string_view::npos) {
      --compound;
    }
    std::vector<std::string> formed;
    for (const std::string& inner : dom::split_top(text.substr(inside, end - inside), ',')) {
      std::string next;
      if (attached && (is_ascii_letter(inner.front()) || inner.front() == '*')) {
        next.append(prefix.substr(0, compound)).append(inner).append(prefix.substr(compound));
      } else {
        next.append(prefix).append(inner);
      }
      next.append(suffix);
      written += next.size();
      if (written > kMostExpandedText) return {};
      formed.push_back(std::move(next));
    }
    // Reversed because `pending` is taken from the end; the selectors thus come out in the order
    // of the lists.
    std::move(formed.rbegin(), formed.rend(), std::back_inserter(pending));
  }
  return out;
}

// None when a :lang does not fit the page's language or never closes. That language is taken as
// every element's, so a :lang that fits can simply be cut out.
std::optional<std::string> resolve_lang(std::string_view selector, std::string_view lang) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = selector.find(kLang, at);
    if (start == std::string_view::npos) break;
    out.append(selector.substr(at, start - at));
    const std::size_t inside = start + kLang.size();
    const std::size_t end = closing(selector, inside);
    if (end == std::string_view::npos) return std::nullopt;
    const auto arguments = dom::split_top(selector.substr(inside, end - inside), ',');
    if (std::none_of(arguments.begin(), arguments.end(),
                     [&](const std::string& argument) { return lang_matches(lang, argument); })) {
      return std::nullopt;
    }
    // Where the cut would leave an empty place, "*" fills it: ".a > :lang(en)" becomes ".a > *",
    // while "p:lang(en)" becomes "p".
    if (out.empty() || is_space(out.back()) ||
        std::string_view("(+>~").find(out.back()) != std::string_view::npos) {
      out += '*';
    }
    at = end + 1;
  }
  out.append(selector.substr(at));
  return out;
}

bool lang_matches(std::string_view lang, std::string_view argument) {
  argument = support::unicode::trim(argument);
  while (!argument.empty() && (argument.front() == '"' || argument.front() == '\'')) {
    argument.remove_prefix(1);
  }
  while (!argument.empty() && (argument.back() == '"' || argument.back() == '\'')) {
    argument.remove_suffix(1);
  }
  if (argument.empty()) return false;
  // An argument also fits longer tags that go on with a hyphen: "zh" takes a page in "zh-Hant" but
  // not one in "zha", and "zh-Hant" does not take "zh".
  const std::string language = ascii_lower(lang);
  const std::string wanted = ascii_lower(argument);
  return language == wanted || (language.starts_with(wanted) && language.size() > wanted.size() &&
                                language[wanted.size()] == '-');
}

// None means the selector can go into the sheet as it is. Otherwise the result serves only for
// testing against the page, as "p" does for "p::before".
std::optional<std::string> strip_dynamic(std::string_view selector) {
  std::string kept;
  bool removed = false;
  bool comma_inside = false;
  std::size_t depth = 0;
  for (std::size_t at = 0; at < selector.size();) {
    const char c = selector[at];
    if (c != ':') {
      if (c == '(') ++depth;
      if (c == ')' && depth > 0) --depth;
      if (c == ',' && depth > 0) comma_inside = true;
      kept += c;
      ++at;
      continue;
    }
    std::size_t name = at + 1;
    const bool element = name < selector.size() && selector[name] == ':';
    if (element) ++name;
    std::size_t end = name;
    while (end < selector.size() && is_pseudo_name_char(selector[end])) ++end;
    const std::string pseudo = ascii_lower(selector.substr(name, end - name));
    // Double-colon names go whatever they are. A single-colon name is compared whole, so
    // ":first-line" goes and ":first-child" stays.
    if (!element && std::find(kDynamic.begin(), kDynamic.end(), pseudo) == kDynamic.end()) {
      kept.append(selector.substr(at, end - at));
      at = end;
      continue;
    }
    removed = true;
    if (end < selector.size() && selector[end] == '(') {
      const std::size_t close = closing(selector, end + 1);
      end = close == std::string_view::npos ? selector.size() : close + 1;
    }
    at = end;
  }
  // A comma inside parentheses also yields a result, though nothing was cut: "p:not(.a, .b)" comes
  // back unchanged, and prepare then keeps it out of the sheet.
  if (!removed && !comma_inside) return std::nullopt;
  while (!kept.empty() && is_space(kept.back())) kept.pop_back();
  // A combinator needs something to its right: "ul > ::marker" leaves "ul >" and becomes "ul > *".
  if (kept.empty() || kept.back() == '>' || kept.back() == '+' || kept.back() == '~') kept += " *";
  return kept;
}

void note_lost(const css::Index& probe, std::string_view selector, Lost& lost) {
  const auto base = strip_dynamic(selector);
  // The stripped form is tested but the full selector is recorded: "a:hover" is lost only if the
  // page has an "a".
  if (base && parses_and_matches(probe, *base)) lost.add(selector);
}

Prepared prepare(std::string_view css, std::string_view lang, std::string_view body) {
  const bool rtl =
      conversion::text::direction(without_tags(body)) == conversion::text::Direction::RightToLeft;
  const Sides sides = rtl ? Sides{"right", "left"} : Sides{"left", "right"};
  const std::string text = css::strip_comments(css);
  const std::vector<css::Item> items = css::items(text);

  Prepared prepared;
  prepared.vars = root_vars(items);
  // Has the same nesting as the page inline_ builds, so that "article > p" matches the same blocks
  // in both.
  dom::Element document =
      dom::parse_document("<html><body><article>" + std::string(body) + "</article></body></html>");
  const css::Index probe(document);
  Lost lost;

  for (const css::Item& item : items) {
    if (item.kind == css::Item::Kind::AtRule) {
      // Nothing inside @media reaches the sheet, as a style attribute cannot carry a condition;
      // selectors in it that match are noted as lost. Blocks for print without screen are passed
      // over, and at-rules of other names are ignored altogether.
      if (item.name != "media" || !item.block) continue;
      if (item.prelude.find("print") != std::string_view::npos &&
          item.prelude.find("screen") == std::string_view::npos) {
        continue;
      }
      for (const css::Item& inner : css::items(*item.block)) {
        if (inner.kind != css::Item::Kind::Rule) continue;
        for (const std::string& piece : dom::split_top(inner.prelude, ',')) {
          for (const std::string& selector : settled(piece, lang)) {
            if (!strip_dynamic(selector)) {
              if (parses_and_matches(probe, selector)) lost.add(selector);
            } else {
              note_lost(probe, selector, lost);
            }
          }
        }
      }
      continue;
    }
    const std::vector<Declaration> declarations = rewrite(*item.block, prepared.vars, sides);
    // Checked before the selectors, so a rule with no declarations left adds nothing to the lost
    // ones.
    if (declarations.empty()) continue;
    // "content: none" on a generated part asks for its absence, which the copy has anyway, so the
    // dynamic selectors of such a rule are not noted.
    const bool content_none = std::find(declarations.begin(), declarations.end(),
                                        Declaration{"content", "none"}) != declarations.end();
    const bool only_normal_style =
        declarations.size() == 1 && declarations.front() == Declaration{"font-style", "normal"};
    std::string selectors;
    for (const std::string& piece : dom::split_top(item.prelude, ',')) {
      for (const std::string& selector : settled(piece, lang)) {
        // Skipped without being noted as lost; the other selectors of the same rule still count.
        if (only_normal_style && selector.ends_with(" em")) continue;
        if (!strip_dynamic(selector)) {
          if (!selectors.empty()) selectors += ',';
          selectors += selector;
        } else if (!content_none) {
          note_lost(probe, selector, lost);
        }
      }
    }
    if (selectors.empty()) continue;
    // Rules are appended in the order of the sheet, because the cascade lets the later of two
    // equally specific rules win.
    prepared.css.append(selectors).append("{").append(dom::write_style(declarations)).append("}");
  }
  prepared.lost = std::move(lost).take();
  return prepared;
}

}  // namespace kimbet::publish::inline_
