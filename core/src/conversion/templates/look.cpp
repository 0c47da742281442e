/*
 * Builds a Look by taking each setting from the nearest source that gives it: the template first,
 * then the language's entry, then a fixed or default value. Look::create reads the tag once and
 * derives from it the key of the language entry; the tag also steers proofing, paper and
 * direction. The font table is filled last, because it gathers names from fonts already settled.
 */
#include "conversion/templates/look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "conversion/languages/languages.h"
#include "conversion/templates/date.h"
#include "conversion/templates/defaults.h"

namespace kimbet::conversion::templates {
namespace {

// Only ASCII letters change, whatever the locale; other bytes pass through.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string cased(std::string_view text, char (*change)(char)) {
  std::string out(text);
  for (char& c : out) c = change(c);
  return out;
}

// The subtags of a tag, split at "-" and "_".
std::vector<std::string_view> subtags(std::string_view tag) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto end = tag.find_first_of("-_");
    // Even an empty tag yields one part, so read_tag may take the front one. Two separators in a
    // row yield an empty part.
    out.push_back(tag.substr(0, end));
    if (end == std::string_view::npos) return out;
    tag.remove_prefix(end + 1);
  }
}

// What the look reads of a tag: its primary language, region and script.
struct Tag {
  std::string primary;                // lower case
  std::optional<std::string> region;  // upper case, the first one given
  std::optional<std::string> script;  // lower case, the last one given
  bool arabic_script = false;         // some subtag is "arab" in any case
};

Tag read_tag(std::string_view text) {
  const auto parts = subtags(text);
  Tag tag;
  tag.primary = cased(parts.front(), lower);
  // Looks at every subtag, including those after a one-character one, where the loop below stops.
  for (auto part : parts) tag.arabic_script = tag.arabic_script || cased(part, lower) == "arab";
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto part = parts[i];
    if (part.empty()) continue;
    // Without this stop, "en-u-ca-buddhist" would read "ca" as the region CA.
    if (part.size() == 1) break;  // extensions follow
    if (part.size() <= 3 && !tag.region) tag.region = cased(part, upper);
    if (part.size() == 4) tag.script = cased(part, lower);
  }
  return tag;
}

std::string language_key(const Tag& tag) {
  if (tag.primary != "zh") return tag.primary;
  // A script outranks the region: "zh-Hans-TW" gives zh-Hans, "zh-HK" gives zh-Hant and plain "zh"
  // gives zh-Hans.
  if (tag.script) return *tag.script == "hant" ? "zh-Hant" : "zh-Hans";
  const bool traditional =
      tag.region && (*tag.region == "TW" || *tag.region == "HK" || *tag.region == "MO");
  return traditional ? "zh-Hant" : "zh-Hans";
}

// Rounded to the nearest whole number, halves away from zero, within I's range.
template <class I>
I rounded(double value) {
  using limits = std::numeric_limits<I>;
  // NaN compares false with both limits below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double whole = std::round(value);
  // Casting a double outside the type's range is undefined, so the limits are returned first. A
  // negative value becomes 0 for an unsigned type.
  if (whole <= static_cast<double>(limits::min())) return limits::min();
  if (whole >= static_cast<double>(limits::max())) return limits::max();
  return static_cast<I>(whole);
}

std::uint32_t twips(double points) {
  return rounded<std::uint32_t>(points * 20);
}

// Each script's font is settled on its own, so one result can mix names from several sources.
FontSet resolve_fonts(const FontSet& given, const FontSet& language, const FontSet& fallback) {
  FontSet out;
  const Fonts language_body = language.body.over(fallback.body);
  out.body = given.body.over(language_body);
  // The order is template heading, template body, language heading, default heading, language
  // body. A template that names only a body font therefore gets it in headings too, ahead of the
  // language's heading font.
  out.heading = given.heading.over(given.body)
                    .over(language.heading.over(fallback.heading).over(language_body));
  out.title = given.title.over(out.heading);
  Fonts body_beyond_latin = out.body;
  // Code borrows the body's East Asian and complex fonts but not its Latin one, which stays none
  // if no code font gives it.
  body_beyond_latin.latin.reset();
  out.code = given.code.over(language.code.over(fallback.code)).over(body_beyond_latin);
  return out;
}

Proofing proofing_tags(const Tag& tag, const std::string& key, const Language& language) {
  if (!language.tag) return {};
  std::string proof = *language.tag;
  // With key "pt" and region "BR" this gives "pt-BR". Chinese keeps the entry's tag, since its key
  // already carries a script.
  if (tag.region && !key.starts_with("zh")) proof = key + "-" + *tag.region;
  Proofing out;
  if (language.script == "eastAsia") {
    out.east_asia = proof;
    out.latin = "en-US";
  } else if (language.script == "complex") {
    out.complex = proof;
    out.latin = "en-US";
  } else {
    out.latin = proof;
  }
  return out;
}

// Adds each name once, in order of first use. A font without a known alternate is still listed,
// with an empty fallback.
void add_fonts(std::vector<std::pair<std::string, std::string>>& table, const Fonts& fonts,
               const std::map<std::string, std::string>& alternates) {
  for (const auto* name : {&fonts.latin, &fonts.east_asia, &fonts.complex}) {
    if (!*name) continue;
    const auto known = std::find_if(table.begin(), table.end(),
                                    [&](const auto& entry) { return entry.first == **name; });
    if (known != table.end()) continue;
    const auto alternate = alternates.find(**name);
    table.emplace_back(**name, alternate == alternates.end() ? "" : alternate->second);
  }
}

}  // namespace

Look Look::create(std::string_view tag_text, const Template* with,
                  std::optional<std::string_view> date) {
  // A record with nothing given stands in for no template, so the steps below need no null checks.
  static const Template kNone;
  const Template& given = with ? *with : kNone;
  const Defaults& defaults = DEFAULTS();
  const Tag tag = read_tag(tag_text);
  const std::string key = language_key(tag);
  // Defaults::parse guarantees this entry. Only its fonts are read through `fallback`: a language
  // without an entry gets size 12 and no proofing tags.
  const Language& fallback = defaults.languages.at("default");
  static const Language kEmpty;
  const auto entry = defaults.languages.find(key);
  const Language& language = entry == defaults.languages.end() ? kEmpty : entry->second;

  Look look;
  look.fonts = resolve_fonts(given.fonts, language.fonts, fallback.fonts);
  look.proofing = proofing_tags(tag, key, language);

  // A region, when given, decides alone through the list. Without one, only "en" gets Letter.
  const bool letter = tag.region ? std::find(defaults.letter.begin(), defaults.letter.end(),
                                             *tag.region) != defaults.letter.end()
                                 : key == "en";
  const Paper paper = given.paper.value_or(letter ? Paper::Letter : Paper::A4);
  look.page_width = paper == Paper::Letter ? 12240 : 11906;
  look.page_height = paper == Paper::Letter ? 15840 : 16838;

  const double size = given.size.value_or(language.size.value_or(12));
  // The unrounded size is kept for the indent below; 10.5 points gives 21 half points.
  look.half_points = rounded<std::uint64_t>(size * 2);
  look.margins = {1080, 1080, 1080, 1080};
  if (given.margins) {
    // Millimetres to twips, at 25.4 mm and 1440 twips to the inch: 20 mm gives 1134.
    for (std::size_t i = 0; i < 4; ++i)
      look.margins[i] = rounded<std::int32_t>((*given.margins)[i] * 1440 / 25.4);
  }
  look.exact_line = given.pitch.has_value();
  // A pitch wins over a line multiple, and its unit is points, so exact_line and line must be set
  // together.
  look.line = given.pitch ? *given.pitch : given.line.value_or(17.0 / 12.0);
  look.after = given.after ? twips(*given.after) : 160;
  // An indent in characters wins over one in centimetres and is held at 0 or more: 2 characters at
  // 12 points give 480 twips. 1.25 cm gives 709, and a negative measure is kept. With neither,
  // indent stays none.
  if (given.indent_chars) {
    look.indent = std::max(0, rounded<std::int32_t>(*given.indent_chars * size * 20));
  } else if (given.indent) {
    look.indent = rounded<std::int32_t>(*given.indent * 10 * 1440 / 25.4);
  }
  if (given.heading_space) {
    look.heading_space = {twips(given.heading_space->first), twips(given.heading_space->second)};
  }
  // A template's explicit false wins even for an Arabic script tag.
  look.rtl = given.rtl.value_or(language.rtl || tag.arabic_script);
  look.align = given.align.value_or(Align::Start);

  // The rules are looked up by the tag as given, not by the key made above.
  const auto rules = languages::rules(tag_text);
  DateRules date_rules;
  if (rules) date_rules = {rules->calendar, rules->digits, rules->dayFirst};
  look.digits = std::string(date_rules.digits);
  look.date = format_date(given.date, date, date_rules);
  if (given.date) {
    look.date_align = given.date->align;
    look.date_italic = given.date->italic;
  }

  look.title = given.title;
  look.headings = given.headings;
  look.numbering = given.numbering;
  look.page_numbers = given.page_numbers;

  for (const Fonts* fonts :
       {&look.fonts.body, &look.fonts.heading, &look.fonts.title, &look.fonts.code}) {
    add_fonts(look.font_table, *fonts, defaults.alternates);
  }
  for (const Heading& heading : given.headings)
    add_fonts(look.font_table, heading.font, defaults.alternates);
  return look;
}

}  // namespace kimbet::conversion::templates
