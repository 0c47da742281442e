/*
 * Turns the embedded JSON font table into CSS font rules for each language and joins them with
 * line-height rules and the language table's stylesheet. font_rules reads each entry into a Faces,
 * from which font_stack builds one list for headings and one for running text. A table that does
 * not read stops the program, so callers have no failure to handle. language_sheet builds the text
 * once and hands out the same string afterwards.
 */
#include "conversion/html/language_sheet.h"

#include <map>
#include <string_view>

#include <fmt/format.h>

#include "conversion/languages/stylesheet.h"
#include "json/built_in.h"
#include "support/fatal.h"

// The language-font table, linked in by kimbet_embed.
extern "C" const char kimbet_language_fonts[];
extern "C" const unsigned long kimbet_language_fonts_size;

namespace kimbet::conversion::html {
namespace {

constexpr std::string_view kFontsOurs = "the language fonts are ours";
constexpr std::string_view kDefaultStack =
    "-apple-system,BlinkMacSystemFont,\"PingFang SC\",\"Microsoft YaHei\",sans-serif";

// No text_windows means running text shares the headings' stack; an empty list is a different case
// and gives a stack without Windows names.
struct Faces {
  std::optional<std::string> bundled;
  std::vector<std::string> mac;
  std::vector<std::string> windows;
  std::optional<std::vector<std::string>> text_windows;  // running text's Windows fonts
};

// The member `key` given at most once, or null.
const json::Value* field(const json::Value& object, std::string_view key) {
  const json::Value* found = nullptr;
  for (const auto& member : object.members()) {
    if (member.key != key) continue;
    if (found) support::fatal(kFontsOurs, "duplicate field `" + std::string(key) + "`");
    found = &member.value;
  }
  return found;
}

// "bundled" and "text" may be absent and then leave their optionals empty. "text" replaces the
// Windows list alone, so both stacks share the bundled and macOS names.
Faces faces_of(const json::Value& entry, const std::string& tag) {
  json::object_of(entry, tag, kFontsOurs);
  Faces faces;
  if (const auto* bundled = field(entry, "bundled")) {
    if (!bundled->is_string()) support::fatal(kFontsOurs, tag + ": \"bundled\" is not a string");
    faces.bundled = bundled->string();
  }
  faces.mac = json::strings_of(json::only_member(entry, "macOS", kFontsOurs), tag, kFontsOurs);
  faces.windows =
      json::strings_of(json::only_member(entry, "windows", kFontsOurs), tag, kFontsOurs);
  if (const auto* text = field(entry, "text")) {
    json::object_of(*text, tag + ": \"text\"", kFontsOurs);
    faces.text_windows =
        json::strings_of(json::only_member(*text, "windows", kFontsOurs), tag, kFontsOurs);
  }
  return faces;
}

}  // namespace

std::string font_stack(const std::optional<std::string>& bundled,
                       const std::vector<std::string>& mac,
                       const std::vector<std::string>& windows) {
  std::vector<std::string> names;
  if (bundled) names.push_back("\"" + *bundled + "\"");
  // Keeps the system font ahead of the Windows names on a Mac, but still behind the bundled font.
  if (mac.empty() && !windows.empty()) names.push_back("-apple-system,BlinkMacSystemFont");
  for (const auto& name : mac) names.push_back("\"" + name + "\"");
  for (const auto& name : windows) names.push_back("\"" + name + "\"");
  return fmt::format("{}", fmt::join(names, ","));
}

std::string font_rules(std::string_view table) {
  const auto root = json::built_in(table, kFontsOurs);
  json::object_of(root, "the table", kFontsOurs);
  // Keys in ascending byte order; a key given twice keeps its last value.
  std::map<std::string, const json::Value*> entries;
  // The map points into root instead of copying, so root must outlive the loop below.
  for (const auto& member : root.members()) entries[std::string(member.key)] = &member.value;
  std::string out;
  for (const auto& [tag, entry] : entries) {
    const auto faces = faces_of(*entry, tag);
    const auto main = font_stack(faces.bundled, faces.mac, faces.windows);
    // With macOS "A", Windows "B" and text Windows "C", the article gets "A","C" and the headings
    // "A","B".
    const auto text =
        faces.text_windows ? font_stack(faces.bundled, faces.mac, *faces.text_windows) : main;
    if (!text.empty()) {
      out += fmt::format("article:lang({}){{font-family:{},{}}}", tag, text, kDefaultStack);
    }
    // Headings would otherwise inherit the article's running-text fonts.
    if (text != main) {
      out += fmt::format("article:lang({}) :is(h1,h2,h3,h4,h5,h6){{font-family:{},{}}}", tag, main,
                         kDefaultStack);
    }
  }
  return out;
}

const std::string& language_sheet() {
  // Initialising a local static is thread-safe and happens once; the returned reference stays
  // valid until the program exits.
  static const std::string sheet = [] {
    std::string out =
        font_rules(std::string_view(kimbet_language_fonts, kimbet_language_fonts_size));
    // The factor scales the page's own leading: without --prose-leading, a factor of 1.25 gives
    // 1.6*1.25 = 2.
    for (const auto& [tag, leading] : languages::leading()) {
      out += fmt::format("article:lang({}){{line-height:calc(var(--prose-leading,1.6)*{})}}", tag,
                         leading);
    }
    out += languages::stylesheet();
    return out;
  }();
  return sheet;
}

}  // namespace kimbet::conversion::html
