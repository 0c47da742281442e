/*
 * Builds a style sheet as one string from the rules of the built-in table's tags. `stylesheet`
 * resolves the tags once, writes what each tag needs alone through `tag_rules`, then adds shared
 * rules whose selectors list the tags that pass a test, along with rules for emphasis marks and
 * list figures. CSS lets the later of two equally specific rules win, so the order of the appends
 * matters. `leading` returns its numbers apart from the sheet.
 */
#include "conversion/languages/stylesheet.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "support/fatal.h"

namespace kimbet::conversion::languages {
namespace {

// The separator goes in only once something has been written, so skipped items leave no stray
// separator.
std::string joined(const std::vector<std::string>& items, std::string_view separator,
                   const std::function<bool(const std::string&)>& keep) {
  std::string out;
  for (const auto& item : items) {
    if (!keep(item)) continue;
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// The character that a mark's "text-emphasis-style" declaration draws, as a CSS escape.
std::string_view mark_character(const std::vector<std::string>& declarations) {
  static constexpr std::pair<std::string_view, std::string_view> kShapes[] = {
      {"filled dot", "\\2022"},           {"open dot", "\\25E6"},
      {"filled circle", "\\25CF"},        {"open circle", "\\25CB"},
      {"filled double-circle", "\\25C9"}, {"open double-circle", "\\25CE"},
      {"filled triangle", "\\25B2"},      {"open triangle", "\\25B3"},
      {"filled sesame", "\\FE45"},        {"open sesame", "\\FE46"},
  };
  // The match includes the space after the colon, and the rest must equal a shape exactly:
  // `text-emphasis-style: open dot` gives `\25E6`. A declaration with a vendor prefix does not
  // match and is passed over.
  constexpr std::string_view kStyle = "text-emphasis-style: ";
  for (const auto& declaration : declarations) {
    if (!declaration.starts_with(kStyle)) continue;
    for (const auto& [shape, character] : kShapes) {
      if (declaration.substr(kStyle.size()) == shape) return character;
    }
  }
  support::fatal(kOurs, "a mark without a shape of its own");
}

// Breaking, ligatures, heading leading: the rules of one tag of their own.
void tag_rules(std::string& out, const std::string& tag, const Language& rules) {
  std::string declarations;
  // A value equal to the one tested writes nothing. With `loose` and the other two at `normal`,
  // the tag `ja` gets `article:lang(ja){line-break:loose}`.
  if (rules.lineBreak != "strict") declarations += "line-break:" + rules.lineBreak + ";";
  // `auto-phrase` is held back and written below inside @supports, so a browser that does not know
  // it skips that rule.
  if (rules.wordBreak != "normal" && rules.wordBreak != "auto-phrase") {
    declarations += "word-break:" + rules.wordBreak + ";";
  }
  if (rules.ligatures != "normal") {
    declarations += "font-variant-ligatures:" + rules.ligatures + ";";
  }
  while (!declarations.empty() && declarations.back() == ';') declarations.pop_back();
  if (!declarations.empty()) out += "article:lang(" + tag + "){" + declarations + "}";
  if (rules.wordBreak == "auto-phrase") {
    out += "@supports (word-break:auto-phrase){article:lang(" + tag + "){word-break:auto-phrase}}";
  }
  if (!rules.breakAnywhere) {
    out += "article:lang(" + tag + ") :is(a,td,th){overflow-wrap:break-word}";
  }
  if (rules.headingLeading) {
    // Doubled braces are literal braces to fmt; a value of 1.3 ends the rule with
    // `{line-height:1.3}`.
    out += fmt::format("article:lang({}) :is(h1,h2,h3,h4,h5,h6){{line-height:{}}}", tag,
                       *rules.headingLeading);
  }
}

}  // namespace

std::vector<Resolved> resolved_tags() {
  std::vector<Resolved> out;
  for (const auto& tag : TAGS()) {
    auto found = rules(tag);
    // The tags come from the same table that `rules` reads, so this is reached only when a key is
    // not spelled as the lookup spells it, for example with a capital letter.
    if (!found) support::fatal("named in the table", tag);
    out.emplace_back(tag, std::move(*found));
  }
  return out;
}

std::vector<std::pair<std::string, double>> leading() {
  std::vector<std::pair<std::string, double>> out;
  for (const auto& [tag, rules] : resolved_tags()) {
    // A table value of 1 converts to exactly 1.0, so comparing the doubles directly is exact.
    if (rules.leading != 1) out.emplace_back(tag, rules.leading);
  }
  return out;
}

std::string selector(std::span<const Resolved> tags,
                     const std::function<bool(const Language&)>& test) {
  std::string list;
  for (const auto& [tag, rules] : tags) {
    if (!test(rules)) continue;
    if (!list.empty()) list += ',';
    list += ":lang(" + tag + ")";
  }
  // An empty `:is()` is valid CSS and matches nothing, so a rule that no tag asks for has no
  // effect.
  return "article:is(" + list + ")";
}

std::string stylesheet() {
  const auto tags = resolved_tags();
  std::string out;
  for (const auto& [tag, rules] : tags) tag_rules(out, tag, rules);

  out += selector(tags, [](const Language& l) { return l.emphasis != "italic"; });
  out += " em{font-style:normal}.emph{position:relative}";
  const auto& marks = TABLE().emphasisMarks;
  const auto all = [](const std::string&) { return true; };
  for (const auto& [name, declarations] : marks) {
    // `every` is a reserved name that styles all marks. The attribute selector of a named mark is
    // more specific, so its declarations win in whatever order the map yields them. Names are
    // written unquoted and must be CSS identifiers.
    out += name == "every" ? std::string(".emph::after")
                           : fmt::format(".emph[data-mark={}]::after", name);
    out += fmt::format("{{{}}}", joined(declarations, ";", all));
  }
  // In vertical lines the engine centres its own marks on the start of each character, half
  // a character early: there the box draws the mark's own character instead, at half size,
  // centred on the right of the character it marks.
  out +=
      "[data-vertical] .emph[data-mark]::after{top:0;bottom:0;left:100%;right:auto;"
      "font-size:50%;line-height:1;text-align:center;-webkit-text-fill-color:currentColor;"
      "-webkit-text-emphasis-style:none;text-emphasis-style:none}";
  for (const auto& [name, declarations] : marks) {
    // `every` is not a mark itself, so it needs no shape among its declarations.
    if (name == "every") continue;
    out += fmt::format("[data-vertical] .emph[data-mark={}]::after{{content:\"{}\"}}", name,
                       mark_character(declarations));
  }

  out += selector(tags, [](const Language& l) { return l.justify; });
  out += " p{text-align:justify;text-justify:inter-word}";
  out += "[data-digits=arab] ol>li:dir(rtl){list-style-type:arabic-indic}";
  out += "[data-digits=arabext] ol>li:dir(rtl){list-style-type:persian}";
  out += "[data-digits=thai] ol>li{list-style-type:thai}";

  // Languages with a pattern set get soft hyphens from the core instead.
  const auto h = selector(tags, [](const Language& l) { return l.hyphens && !l.hyphenation; });
  // The limits ask for words of at least six characters, with three kept on each side of the
  // break.
  out += h + "{-webkit-hyphens:auto;hyphens:auto}@supports (hyphenate-limit-chars:6 3 3){" + h +
         "{hyphenate-limit-chars:6 3 3}}";
  const auto p = selector(tags, [](const Language& l) { return l.prettyWrap; });
  out += "@supports (text-wrap:pretty){" + p + "{text-wrap:pretty}}@supports (text-wrap:balance){" +
         p + " :is(h1,h2,h3){text-wrap:balance}}";
  // Makes a test for languages with autospace, split by whether a space character is given; a
  // language without autospace passes neither. The flag is captured by value because the returned
  // test outlives this call.
  const auto air = [](bool with_space) {
    return [with_space](const Language& l) {
      return l.autospace && l.autospace->space.has_value() == with_space;
    };
  };
  out += "@supports (text-autospace:normal){" + selector(tags, air(false)) +
         "{text-autospace:normal}" + selector(tags, air(true)) +
         "{text-autospace:no-autospace}code{text-autospace:no-autospace}}";
  return out;
}

}  // namespace kimbet::conversion::languages
