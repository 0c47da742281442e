/*
 * Builds a whole page from the body and the prepared sheet, lets the cascade write the rules into
 * style attributes, and takes the article's children out so that they can stand without that page.
 * Text properties declared on html, body and article are merged into the top-level blocks first,
 * lengths become points next, and font families are stripped last, as each step works on what the
 * one before wrote. The size reached at the article passes from the merge into the length walk,
 * where em and % start from it.
 */
#include "publish/inline/inliner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "conversion/text/escape.h"
#include "publish/css/cascade.h"
#include "publish/dom/parse.h"
#include "publish/dom/style.h"
#include "publish/dom/walk.h"
#include "publish/inline/calcs.h"
#include "publish/inline/values.h"
#include "support/unicode.h"

namespace kimbet::publish::inline_ {
namespace {

constexpr double kDefaultSize = 12;
constexpr double kPointsPerPixel = 0.75;

// The text properties a destination would inherit from the page around the article.
constexpr std::array<std::string_view, 18> kInherited = {"color",
                                                         "hyphens",
                                                         "font-size",
                                                         "font-style",
                                                         "text-align",
                                                         "word-break",
                                                         "line-break",
                                                         "font-family",
                                                         "font-weight",
                                                         "line-height",
                                                         "font-variant",
                                                         "word-spacing",
                                                         "text-justify",
                                                         "overflow-wrap",
                                                         "letter-spacing",
                                                         "-webkit-hyphens",
                                                         "font-variant-numeric",
                                                         "font-variant-ligatures"};

// The whole trimmed text must be one number: "1.5" reads, while "1.5x", "+2" and an empty text do
// not.
std::optional<double> decimal(std::string_view text) {
  text = support::unicode::trim(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The direct child element of that name, or null.
dom::Element* child_named(dom::Element& parent, std::string_view name) {
  for (dom::Node& node : parent.children) {
    dom::Element* element = node.element();
    if (element != nullptr && element->name == name) return element;
  }
  return nullptr;
}

std::string in_points(double value) {
  return number(value) + "pt";
}

// relative_lengths with a matcher of REM_PATTERN kept for a whole walk: a matcher's working
// memory costs more to set up than most values take to match.
std::string relative_lengths_with(support::regex::Matcher& matcher, std::string_view value,
                                  double current, double root) {
  if (value.find("em") == std::string_view::npos) return std::string(value);
  std::string out;
  std::size_t at = 0;
  // The character before a number belongs to the match, so it is written back from group 1. A unit
  // of three characters is rem and takes the root size: "1em 2rem" at a current size of 10 and a
  // root of 12 becomes "10pt 24pt".
  while (at <= value.size() && matcher.find(value, at) == support::regex::Found::Match) {
    const support::regex::Span whole = matcher.span();
    const support::regex::Span before = *matcher.group(1);
    const support::regex::Span digits = *matcher.group(2);
    const support::regex::Span unit = *matcher.group(3);
    out.append(value.substr(at, whole.start - at));
    out.append(value.substr(before.start, before.end - before.start));
    const double base = unit.end - unit.start == 3 ? root : current;
    out += in_points(decimal(value.substr(digits.start, digits.end - digits.start)).value_or(0) *
                     base);
    at = whole.end;
  }
  if (at < value.size()) out.append(value.substr(at));
  return out;
}

}  // namespace

std::optional<double> length_pt(std::string_view text, double current, double root) {
  text = support::unicode::trim(text);
  struct Unit {
    std::string_view suffix;
    double factor;
  };
  // The first suffix that fits decides, so rem has to stand before em: "2rem" also ends in "em"
  // and would leave the unreadable number "2r". At a current size of 10, "150%" is 15. A bare "0"
  // has no unit and gives none.
  const Unit units[] = {
      {"rem", root}, {"em", current}, {"%", current / 100}, {"pt", 1}, {"px", kPointsPerPixel}};
  for (const Unit& unit : units) {
    if (!text.ends_with(unit.suffix)) continue;
    const auto value = decimal(text.substr(0, text.size() - unit.suffix.size()));
    if (!value) return std::nullopt;
    return *value * unit.factor;
  }
  return std::nullopt;
}

std::string relative_lengths(std::string_view value, double current, double root) {
  support::regex::Matcher matcher(REM_PATTERN());
  return relative_lengths_with(matcher, value, current, root);
}

// Keeps a stack of its own instead of recursing, so a deep tree does not use up the call stack.
// Each frame holds a child list, the next index in it and the font size its elements inherit.
void lengths(dom::Nodes& nodes, double current, double root) {
  struct Frame {
    dom::Nodes* nodes;
    std::size_t next;
    double size;
  };
  support::regex::Matcher matcher(REM_PATTERN());
  std::vector<Frame> stack{{&nodes, 0, current}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.nodes->size()) {
      stack.pop_back();
      continue;
    }
    dom::Element* element = (*frame.nodes)[frame.next++].element();
    if (element == nullptr) continue;
    double own = frame.size;
    if (const auto style = element->attr("style")) {
      std::vector<dom::Declaration> list = dom::declarations(*style);
      // An em in font-size refers to the parent's size, elsewhere to the element's own, so
      // font-size is settled in a pass before the others, wherever it stands in the list. Under a
      // parent of 12, "margin: 1em; font-size: 2em" gives 24pt for both. Only the first font-size
      // counts; if length_pt cannot read it, the parent's size carries on.
      bool sized = false;
      for (auto& [name, value] : list) {
        if (name == "font-size" && !sized) {
          sized = true;
          if (const auto points = length_pt(value, frame.size, root)) {
            own = *points;
            value = in_points(own);
          }
        }
      }
      for (auto& [name, value] : list) {
        if (name != "content" && name != "font-size" && name != "font-family") {
          value = relative_lengths_with(matcher, value, own, root);
        }
      }
      if (list.empty()) {
        element->remove_attr("style");
      } else {
        element->set_attr("style", dom::write_style(list));
      }
    }
    // push_back may move the frames, so `frame` must not be used after this line.
    stack.push_back({&element->children, 0, own});
  }
}

void strip_fonts(dom::Element& element) {
  const auto style = element.attr("style");
  constexpr std::string_view kFamily = "font-family";
  const bool named =
      style &&
      std::search(style->begin(), style->end(), kFamily.begin(), kFamily.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b;
      }) != style->end();
  if (!named) return;
  const auto family = element.style_get("font-family");
  // "monospace" anywhere in the value, as in "ui-monospace, serif", keeps the whole list.
  if (family && family->find("monospace") == std::string::npos) element.style_remove("font-family");
}

dom::Nodes inline_(std::string_view body, const Prepared& prepared, std::string_view lang,
                   const preset::Preset& preset) {
  if (!preset.inline_styles) return dom::parse_fragment(body);
  std::string page = "<!doctype html><html lang=\"";
  conversion::text::escape(lang, page);
  page.append("\"><head><style>").append(prepared.css).append("</style></head><body><article>");
  page.append(body).append("</article></body></html>");
  dom::Element html = dom::parse_document(page);
  css::inline_styles(html);

  dom::Element* body_element = child_named(html, "body");
  dom::Element* article = body_element != nullptr ? child_named(*body_element, "article") : nullptr;
  if (article == nullptr) return {};

  double root = kDefaultSize;
  // The root element has no parent to refer to, so its own relative size is taken from the
  // default: "62.5%" makes the root 7.5.
  if (const auto size = html.style_get("font-size")) {
    root = length_pt(*size, kDefaultSize, kDefaultSize).value_or(kDefaultSize);
  }
  std::vector<dom::Declaration> inherited;
  double current = kDefaultSize;
  // Goes from the outside in, so that an inner declaration replaces an outer one. Each font-size
  // builds on the one before: html at "20px" gives 15, and an article at "0.8em" then gives 12. It
  // is stored in points, or the block receiving it would apply the em a second time.
  for (const dom::Element* around : {&html, body_element, article}) {
    for (auto& [name, value] : dom::declarations(around->attr("style").value_or(""))) {
      if (std::find(kInherited.begin(), kInherited.end(), name) == kInherited.end()) continue;
      if (name == "font-size") {
        if (const auto points = length_pt(value, current, root)) {
          current = *points;
          value = in_points(current);
        }
      }
      std::erase_if(inherited, [&](const dom::Declaration& entry) { return entry.first == name; });
      inherited.emplace_back(std::move(name), std::move(value));
    }
  }

  dom::Nodes children = std::move(article->children);
  for (dom::Node& node : children) {
    dom::Element* element = node.element();
    if (element == nullptr) continue;
    const std::vector<dom::Declaration> own =
        dom::declarations(element->attr("style").value_or(""));
    std::vector<dom::Declaration> list;
    // A block's own declaration wins over an inherited one of the same name, which is then left
    // out altogether.
    for (const dom::Declaration& entry : inherited) {
      const bool declared = std::any_of(own.begin(), own.end(), [&](const dom::Declaration& mine) {
        return mine.first == entry.first;
      });
      if (!declared) list.push_back(entry);
    }
    list.insert(list.end(), own.begin(), own.end());
    if (list.empty()) {
      element->remove_attr("style");
    } else {
      element->set_attr("style", dom::write_style(list));
    }
  }
  // Must start from the article's size: a block's own "font-size: 2em" has displaced the inherited
  // size but still refers to it.
  lengths(children, current, root);
  if (preset.theme.fonts == preset::Fonts::System) dom::each_mut(children, strip_fonts);
  return children;
}

}  // namespace kimbet::publish::inline_
