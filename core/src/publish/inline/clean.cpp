/*
 * Reduces a tree to the tags, attributes and style declarations a preset allows. One walk decides
 * each element on the way down: drop it with its content, keep it filtered, rename it to div, or
 * mark it to be unwrapped; on the way up the unwrapped ones are replaced by their cleaned
 * children. A stack shared by the two callbacks carries that mark and whether the walk is inside
 * kept MathML. Attribute and declaration rules are separate predicates that the filter applies.
 */
#include "publish/inline/clean.h"

#include <algorithm>
#include <array>

#include "publish/dom/style.h"
#include "publish/dom/walk.h"

namespace kimbet::publish::inline_ {
namespace {

using dom::Element;
using dom::Nodes;

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Dropped together with their content, whatever the preset's allowed tags say.
constexpr std::array<std::string_view, 14> kRemoved = {
    "form",   "link",   "meta",   "head",   "embed",    "title",    "script",
    "iframe", "object", "button", "select", "noscript", "template", "textarea"};
// Dropped with their content unless allowed, instead of being unwrapped; math also stays when the
// preset keeps MathML.
constexpr std::array<std::string_view, 6> kRemovedUnlessAllowed = {"svg",   "img",   "math",
                                                                   "input", "video", "audio"};
// Containers that become a div when they are not allowed themselves but div is.
constexpr std::array<std::string_view, 15> kBlocks = {
    "nav",    "main",   "aside",  "section", "article", "details", "summary",   "figure",
    "header", "footer", "center", "dl",      "dt",      "dd",      "figcaption"};
constexpr std::array<std::string_view, 11> kPositioning = {"top",
                                                           "left",
                                                           "right",
                                                           "bottom",
                                                           "inset",
                                                           "z-index",
                                                           "position",
                                                           "inset-block",
                                                           "inset-inline",
                                                           "inset-inline-start",
                                                           "inset-inline-end"};
constexpr std::array<std::string_view, 4> kSchemes = {"http", "https", "mailto", "tel"};

bool ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The address as a browser reads its scheme: without tabs, line feeds and carriage returns,
// without leading controls and spaces, in ASCII lower case.
std::string normalized(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (char c : address) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (out.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return out;
}

// Whether an address can only lead to a page, a fragment, mail, a call or (for a picture's
// source) a picture.
bool safe_address(std::string_view value, bool picture) {
  const std::string address = normalized(value);
  // A scheme is a letter, then letters, digits, "+", "-" and ".", then ":".
  std::size_t end = 0;
  // If the name is not directly followed by ":", the address is relative: "notes/a:b" stops at the
  // slash, and "#a:b" has no leading letter. "page:2" does have a scheme, "page", and is refused
  // as unlisted.
  if (!address.empty() && ascii_alpha(address[0])) {
    end = 1;
    while (end < address.size() &&
           (ascii_alpha(address[end]) || (address[end] >= '0' && address[end] <= '9') ||
            address[end] == '+' || address[end] == '-' || address[end] == '.')) {
      ++end;
    }
  }
  if (end == 0 || end == address.size() || address[end] != ':') return true;  // relative
  const std::string_view scheme = std::string_view(address).substr(0, end);
  if (one_of(scheme, kSchemes)) return true;
  // Image data URLs pass for src but not for href, where they would be a link target.
  return picture && address.starts_with("data:image/");
}

// The names allowed on an element of that tag: those of "*", then its own.
std::vector<std::string_view> allowed_names(const preset::Preset& preset, std::string_view tag) {
  // The names are views into the preset, which must outlive the list.
  std::vector<std::string_view> names;
  for (std::string_view key : {std::string_view("*"), tag}) {
    const auto found = preset.allow_attrs.find(std::string(key));
    if (found == preset.allow_attrs.end()) continue;
    names.insert(names.end(), found->second.begin(), found->second.end());
  }
  return names;
}

// Attributes go first, so a style the preset does not allow is already gone before its
// declarations are looked at.
void filter(Element& element, const preset::Preset& preset, bool in_math) {
  const std::vector<std::string_view> allowed = allowed_names(preset, element.name);
  std::erase_if(element.attrs, [&](const dom::Attr& attr) {
    return !keep_attribute(preset, in_math, allowed, attr);
  });
  // Without this option the style text stays byte for byte; with it, the style is parsed and
  // written anew even when no declaration is dropped.
  if (!preset.strip.positions) return;
  const std::optional<std::string_view> style = element.attr("style");
  if (!style) return;
  std::vector<dom::Declaration> kept = dom::declarations(*style);
  std::erase_if(kept, [](const dom::Declaration& pair) { return !keep_declaration(pair.first); });
  // A style that held nothing but positioning is removed, not left as an empty attribute.
  if (kept.empty())
    element.remove_attr("style");
  else
    element.set_attr("style", dom::write_style(kept));
}

}  // namespace

// The refusals come before the allow list, so listing an event handler, a stripped id or class, or
// an address of another scheme does not bring it back. Names are compared as they stand, in lower
// case.
bool keep_attribute(const preset::Preset& preset, bool in_math,
                    const std::vector<std::string_view>& allowed, const dom::Attr& attr) {
  const std::string_view name = attr.name;
  if (name.size() >= 2 && name.starts_with("on")) return false;
  if ((name == "id" && preset.strip.ids) || (name == "class" && preset.strip.classes)) return false;
  if ((name == "href" || name == "src") && !safe_address(attr.value, name == "src")) return false;
  const bool listed = std::find(allowed.begin(), allowed.end(), name) != allowed.end();
  // Inside kept MathML the allow list is not needed, except for style, which still has to be
  // listed.
  if (in_math) return name != "style" || listed;
  return listed;
}

bool keep_declaration(std::string_view property) {
  return !one_of(property, kPositioning);
}

Nodes clean_nodes(Nodes nodes, const preset::Preset& preset,
                  const std::unordered_set<std::string>& allowed, bool in_math) {
  const bool styles_kept =
      !preset.strip.style_blocks && !allowed.empty() && allowed.contains("style");
  const bool div_allowed = allowed.contains("div");
  // One entry per element descended into: whether its children are in kept MathML, and
  // whether it gives way to them.
  struct Entered {
    // The two callbacks must stay in step: the first pushes exactly one entry whenever it answers
    // an element and none when it answers nodes, because the second runs, and pops, only for
    // elements descended into.
    bool math;
    bool unwrapped;
  };
  std::vector<Entered> entered;
  // With no element entered yet, the caller's `in_math` describes the surroundings.
  auto inside_math = [&] { return entered.empty() ? in_math : entered.back().math; };
  return dom::rewrite(
      std::move(nodes),
      [&](Element element) -> dom::Down {
        const bool math = inside_math();
        // Tested before the allowed tags and even within MathML, so these can never be kept by
        // either.
        if (one_of(element.name, kRemoved) || (element.name == "style" && !styles_kept)) {
          return Nodes{};
        }
        // Inherited by all descendants, so elements such as mi or mrow stay without being in the
        // allowed tags.
        const bool kept_math =
            math || (element.name == "math" && preset.math == preset::Math::Mathml);
        if (kept_math || allowed.contains(element.name)) {
          filter(element, preset, kept_math);
          entered.push_back({kept_math, false});
          return element;
        }
        if (one_of(element.name, kRemovedUnlessAllowed)) return Nodes{};
        if (one_of(element.name, kBlocks) && div_allowed) {
          // Renamed before filtering, so the attributes allowed are those of div, not of the
          // original tag.
          element.name = "div";
          filter(element, preset, false);
          entered.push_back({false, false});
          return element;
        }
        // Any other element gives way to its children, which are still cleaned one by one.
        // Containers land here too when div is not allowed.
        entered.push_back({false, true});
        return element;
      },
      [&](Element element) {
        // Calls nest, so the top entry belongs to this element: its descendants have popped
        // theirs.
        const bool unwrapped = entered.back().unwrapped;
        entered.pop_back();
        if (unwrapped) return std::move(element.children);
        Nodes placed;
        placed.push_back(std::move(element));
        return placed;
      });
}

// Builds the tag set once for the whole walk and starts outside MathML.
Nodes clean(Nodes nodes, const preset::Preset& preset) {
  const std::unordered_set<std::string> allowed(preset.allow_tags.begin(), preset.allow_tags.end());
  return clean_nodes(std::move(nodes), preset, allowed, false);
}

}  // namespace kimbet::publish::inline_
