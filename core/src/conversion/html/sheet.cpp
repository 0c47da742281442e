/*
 * Builds a page's CSS as one string from built-in tables and the caller's choices. stylesheet()
 * picks a spacing step, writes the colour and spacing variables, then appends the fixed sheets and
 * the caller's text. The spacing table is parsed and checked on first use and shared from then on;
 * those checks let stylesheet() fall back to the default step without testing it again.
 */
#include "conversion/html/sheet.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "conversion/html/language_sheet.h"
#include "json/built_in.h"
#include "support/fatal.h"
#include "themes/checks.h"

// The tables, linked in by kimbet_embed.
extern "C" const char kimbet_base_sheet[];
extern "C" const unsigned long kimbet_base_sheet_size;
extern "C" const char kimbet_spacing_table[];
extern "C" const unsigned long kimbet_spacing_table_size;

namespace kimbet::conversion::html {
namespace {

constexpr std::string_view kSpacingOurs = "the spacing table is ours";

// The page's tokens in the order they are written, with their defaults.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kTokens = {{
    {"ink", "#202421"},
    {"ink-faint", "#8a9280"},
    {"surface", "#ffffff"},
    {"prose-heading", "#111111"},
    {"prose-heading-rule", "#eeeeee"},
    {"prose-h6", "#777777"},
    {"prose-link", "#275e4e"},
    {"prose-quote-line", "#b8c5be"},
    {"prose-line", "#d9d9d9"},
    {"code-bg", "#f3f5f3"},
    {"table-head", "#e9efeb"},
    {"code-comment", "#656f5c"},
    {"code-keyword", "#7d4a6a"},
    {"code-string", "#5f6f3a"},
    {"code-number", "#8a5530"},
    {"code-name", "#46707a"},
    {"code-type", "#77683c"},
    {"code-punctuation", "#636c5c"},
    {"code-invalid", "#a8412f"},
    {"mark", "#fff3a3"},
    {"alert-note", "#0969da"},
    {"alert-tip", "#1a7f37"},
    {"alert-important", "#8250df"},
    {"alert-warning", "#9a6700"},
    {"alert-caution", "#cf222e"},
}};

double number_of(const json::Value& preset, std::string_view key) {
  const auto& value = json::only_member(preset, key, kSpacingOurs);
  if (!value.is_number()) support::fatal(kSpacingOurs, std::string(key) + " is not a number");
  return value.as_double();
}

SpacingTable load_spacing(std::string_view text) {
  const auto root = json::built_in(text, kSpacingOurs);
  json::object_of(root, "the table", kSpacingOurs);
  const auto& fallback = json::only_member(root, "default", kSpacingOurs);
  // The value becomes an index into the steps, so a negative number or a fraction such as 1.5
  // stops the program here.
  if (fallback.type() != json::Value::Type::Unsigned) {
    support::fatal(kSpacingOurs, "\"default\" is not a non-negative integer");
  }
  const auto& steps = json::only_member(root, "steps", kSpacingOurs);
  if (!steps.is_array()) support::fatal(kSpacingOurs, "\"steps\" is not a list");
  SpacingTable table;
  table.default_step = fallback.unsigned_number();
  for (const auto& step : steps.items()) {
    json::object_of(step, "a step", kSpacingOurs);
    // Filled by position: the order must match the fields of SpacingPreset. All six are doubles,
    // so a swapped pair would still compile.
    table.steps.push_back({number_of(step, "leading"), number_of(step, "gap"),
                           number_of(step, "headingScale"), number_of(step, "itemGap"),
                           number_of(step, "cellLeading"), number_of(step, "cellPad")});
  }
  // Also catches an empty list, since 0 >= 0 holds. With three steps, defaults 0 to 2 pass and 3
  // stops the program.
  if (table.default_step >= table.steps.size()) {
    support::fatal(kSpacingOurs, "\"default\" names no step");
  }
  return table;
}

}  // namespace

const SpacingTable& spacing_table() {
  static const SpacingTable table =
      load_spacing(std::string_view(kimbet_spacing_table, kimbet_spacing_table_size));
  return table;
}

std::string palette(const Palette& colours) {
  std::string out = ":root{";
  for (const auto& [token, fallback] : kTokens) {
    const auto chosen = colours.find(std::string(token));
    // The lookup must be tested first, as a missing token has no value to check.
    const bool usable = chosen != colours.end() && themes::is_colour(chosen->second);
    out += "--";
    out += token;
    out += ':';
    out += usable ? std::string_view(chosen->second) : fallback;
    out += ';';
  }
  out += '}';
  return out;
}

std::string_view base_sheet() {
  return {kimbet_base_sheet, kimbet_base_sheet_size};
}

std::string stylesheet(const Palette& colours, std::uint8_t step, std::string_view extra) {
  const auto& table = spacing_table();
  // A step past the end falls back instead of failing: with five steps, step 7 uses the default
  // one.
  const auto& preset = table.steps[step < table.steps.size() ? step : table.default_step];
  std::string out = palette(colours);
  // Doubled braces come out as single ones. The numbers are filled in by position, so the
  // arguments must keep the order of the variables.
  out += fmt::format(
      ":root{{--prose-leading:{};--prose-gap:{}em;--prose-heading-scale:{};"
      "--prose-item-gap:{}em;--prose-cell-leading:{};--prose-cell-pad:{}pt;}}",
      preset.leading, preset.gap, preset.headingScale, preset.itemGap, preset.cellLeading,
      preset.cellPad);
  out += base_sheet();
  out += language_sheet();
  // Goes last because, between CSS rules of equal weight, the later one wins; the caller's text
  // can thus override the sheets before it.
  out += extra;
  return out;
}

}  // namespace kimbet::conversion::html
