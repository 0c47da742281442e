#pragma once
// The property tables of an OWPML document's header: the fonts of each language slot, the
// character properties and the paragraph properties. A record's id is its position in its
// table, in order of first registration; equal records share one id, so the tables stay as
// small as the few dozen looks a document uses. Lengths are HWPUNIT (1/100 point).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/templates/template.h"

namespace kimbet::conversion::hwpx_package {

// The language slots in the order every table of the header lists them.
inline constexpr std::size_t kSlots = 7;
inline constexpr std::array<std::string_view, kSlots> kSlotNames = {
    "HANGUL", "LATIN", "HANJA", "JAPANESE", "OTHER", "SYMBOL", "USER"};

// One font id per slot, in slot order.
using FontIds = std::array<std::uint64_t, kSlots>;

struct Font {
  std::string face;
  std::string substitute;  // empty when there is none
};

// One hh:charPr. The texts are the format's own words and colours, held as literals.
struct Char {
  std::string_view shade;                   // "" for none, or "#FFFF00"
  std::string_view text_color = "#000000";  // "#0000FF" for link text
  std::string_view mark = "NONE";           // "NONE", "DOT_ABOVE" or "DOT_BELOW"
  FontIds fonts{};
  std::uint32_t height = 0;  // 1/100 point
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool superscript = false;
  friend bool operator==(const Char&, const Char&) = default;
};

// One hh:paraPr; the texts are literals as in Char.
struct Para {
  std::string_view align = "LEFT";    // "LEFT", "CENTER", "RIGHT" or "JUSTIFY"
  std::string_view heading = "NONE";  // "NONE", "OUTLINE", "BULLET" or "NUMBER"
  std::uint64_t heading_id = 0;
  std::uint64_t heading_level = 0;         // from 0
  std::string_view line_type = "PERCENT";  // or "FIXED"
  std::int32_t line_value = 0;
  std::string_view break_latin = "KEEP_WORD";  // or "BREAK_WORD"
  std::string_view break_non_latin = "KEEP_WORD";
  std::uint64_t border_fill = 2;  // 1 to 7, as the header defines them
  std::int32_t left = 0;
  std::int32_t indent = 0;  // first line
  std::int32_t before = 0;
  std::int32_t after = 0;
  bool keep_next = false;
  friend bool operator==(const Para&, const Para&) = default;
};

// The name a face is written with: the Korean name of the Korean system faces known by
// their English ones ("Batang" is "바탕", "Malgun Gothic" is "맑은 고딕", ...), any other
// name as it is.
std::string korean_face(std::string_view face);

struct Header {
  std::array<std::vector<Font>, kSlots> fonts;
  std::vector<Char> chars;
  std::vector<Para> paras;

  // The ids of the set's faces, registering each slot's face where its list lacks it: the
  // Korean, Chinese and Japanese slots take the East Asian face, else the Latin one; the
  // Latin, symbol and user slots the Latin face, else the East Asian one; the other slot
  // the complex-script face, else the Latin, else the East Asian one; "함초롬바탕" where
  // the set names none. The substitute is the `alternates` entry keyed by that face (none
  // without one); both are written as `korean_face` names them. A face already listed keeps
  // the substitute it was first registered with.
  FontIds font_ids(const templates::Fonts& set,
                   std::span<const std::pair<std::string, std::string>> alternates);

  // The id of an equal record, else of the record appended.
  std::uint64_t character(const Char& record);
  std::uint64_t para(const Para& record);
};

}  // namespace kimbet::conversion::hwpx_package
