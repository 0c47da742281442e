#pragma once
// Export templates: the page and paragraph design of a Word or HWPX export after a national
// standard or a common convention, as its JSON text states it. Every key is optional and
// takes the default written beside its member; decoding is strict (unknown and repeated keys,
// nulls where none is admitted, inexact enumerations and lists of the wrong length are
// refused) and checks no ranges.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.h"

namespace kimbet::conversion::templates {

// "start" and "end" follow the text direction; "outside" is meant for page numbers (the end
// of the line on odd pages, the start on even ones).
enum class Align : std::uint8_t { Start, Center, End, Justify, Outside };
enum class Paper : std::uint8_t { A4, Letter };
enum class Edge : std::uint8_t { Top, Bottom };
// How the year is counted: as it is, plus 543, or minus 1911.
enum class Era : std::uint8_t { Gregorian, Buddhist, Roc };

// A font family per script class; none where the set names none.
struct Fonts {
  std::optional<std::string> latin;      // Latin and everything outside the other two
  std::optional<std::string> east_asia;  // Chinese, Japanese, Korean
  std::optional<std::string> complex;    // Arabic, Hebrew, Thai and the like

  // Each of this set's names where it has one (an empty name counts), else the base's.
  Fonts over(const Fonts& base) const;
  friend bool operator==(const Fonts&, const Fonts&) = default;
};

struct FontSet {
  Fonts body;
  Fonts heading;
  Fonts title;
  Fonts code;
  friend bool operator==(const FontSet&, const FontSet&) = default;
};

// The style of the title paragraph or of one heading level.
struct Heading {
  std::optional<double> size;  // points
  bool bold = true;
  bool italic = false;
  bool caps = false;
  Align align = Align::Start;
  Fonts font;  // laid over the look's heading (or title) fonts
  friend bool operator==(const Heading&, const Heading&) = default;
};

struct PageNumbers {
  Edge at = Edge::Bottom;
  Align align = Align::Center;
  std::string format = "{page}";  // "{page}" and "{total}" stand for fields
  std::uint32_t from = 1;         // the first page that shows its number
  friend bool operator==(const PageNumbers&, const PageNumbers&) = default;
};

// How the front matter's date is written (see date.h for the placeholders).
struct DateStyle {
  std::string format;
  std::optional<std::string> day_first;  // used instead where the language writes the day first
  std::vector<std::string> months;       // January first
  Era era = Era::Gregorian;
  Align align = Align::Start;
  bool italic = false;
  friend bool operator==(const DateStyle&, const DateStyle&) = default;
};

struct Template {
  std::string id;
  std::string lang;  // the language it is made for; the look follows the document's
  std::string name;
  std::string standard;
  std::vector<std::string> notes;  // sources and departures; nothing reads them
  std::optional<Paper> paper;
  std::optional<std::array<double, 4>> margins;  // millimetres: top, right, bottom, left
  FontSet fonts;
  std::optional<double> size;   // points
  std::optional<double> line;   // a multiple of single spacing
  std::optional<double> pitch;  // points; takes the place of `line`
  std::optional<double> after;  // points
  std::optional<Align> align;
  std::optional<double> indent;        // centimetres
  std::optional<double> indent_chars;  // characters of the body size; wins over `indent`
  std::optional<std::pair<double, double>> heading_space;  // points before, after
  std::optional<Heading> title;
  std::vector<Heading> headings;                               // level 1 first
  std::vector<std::pair<std::string, std::string>> numbering;  // number format, level text
  std::optional<PageNumbers> page_numbers;
  std::optional<DateStyle> date;
  std::optional<bool> rtl;
  friend bool operator==(const Template&, const Template&) = default;
};

// Decodes one template text: one JSON object with only white space around it. The first
// problem is an `Invalid` error naming it and its line and column ("unknown field `x`,
// expected ...", "duplicate field `x`", "invalid type: unit value, expected ...", "invalid
// length 3, expected 4 elements", "unknown variant `A4`, expected `a4` or `letter`", "trailing
// characters", ...); nothing is decoded on the way.
Result<Template> decode(std::string_view text);

}  // namespace kimbet::conversion::templates
