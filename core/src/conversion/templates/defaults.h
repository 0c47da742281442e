#pragma once
// The defaults every Word and HWPX export starts from, with or without a template: per
// language the tag Word proofs the text in, its script class, direction, body size and fonts;
// the regions printed on Letter paper; and each font's fallback on a computer without it.
// The built-in text is parsed once on first use and shared read-only afterwards; one that
// does not parse stops the program with "the defaults are ours" and what was wrong.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/templates/template.h"
#include "error/result.h"

namespace kimbet::conversion::templates {

inline constexpr std::string_view kDefaultsOurs = "the defaults are ours";

// One language's entry; every key may be left out.
struct Language {
  std::optional<std::string> tag;     // the proofing tag ("en-US")
  std::optional<std::string> script;  // "eastAsia" or "complex"; anything else is Latin
  bool rtl = false;
  std::optional<double> size;  // body size in points
  FontSet fonts;
  friend bool operator==(const Language&, const Language&) = default;
};

struct Defaults {
  std::string id;
  std::vector<std::string> notes;   // never read
  std::vector<std::string> letter;  // upper-case regions printed on Letter paper
  // Language key ("en", "zh-Hant", "default") to entry; a repeated key keeps its last entry.
  std::map<std::string, Language> languages;
  // Font name to the name of the font that stands in for it; a repeated key keeps its last.
  std::map<std::string, std::string> alternates;

  // Reads a defaults text: one JSON object holding all five keys, whose "languages" holds
  // "default". Unknown or repeated keys at the top level and in an entry, mistyped values and
  // a missing key are `Invalid` errors with their line and column.
  static Result<Defaults> parse(std::string_view text);
};

// The built-in defaults.
const Defaults& DEFAULTS();

}  // namespace kimbet::conversion::templates
