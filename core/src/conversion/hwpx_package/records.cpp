/*
 * Fills a header's tables and hands back positions in them as ids. A font set is resolved slot by
 * slot: a face is chosen, its substitute looked up, both put under their Korean names, and that
 * slot's own list searched before anything is appended. Character and paragraph records go through
 * one shared search-or-append helper. The code here only adds at the end of a table, so an id
 * given earlier keeps its meaning.
 */
#include "conversion/hwpx_package/records.h"

#include <algorithm>
#include <optional>

namespace kimbet::conversion::hwpx_package {
namespace {

constexpr std::string_view kDefaultFace = "함초롬바탕";

// The slot order's preference of the set's fonts: the first one the set names is the face.
std::string_view pick(const templates::Fonts& set, std::size_t slot) {
  const auto& latin = set.latin;
  const auto& east = set.east_asia;
  const auto& complex = set.complex;
  std::array<const std::optional<std::string>*, 3> order{};
  switch (slot) {
    case 0:  // HANGUL
    case 2:  // HANJA
    case 3:  // JAPANESE
      order = {&east, &latin, nullptr};
      break;
    case 4:  // OTHER
      order = {&complex, &latin, &east};
      break;
    default:  // LATIN, SYMBOL, USER
      order = {&latin, &east, nullptr};
      break;
  }
  for (const auto* font : order) {
    // Only presence is tested, so a name that is set but empty still wins over the later choices.
    // The view returned points into the set, which has to outlive it.
    if (font && font->has_value()) return **font;
  }
  return kDefaultFace;
}

template <class Record>
std::uint64_t registered(std::vector<Record>& table, const Record& record) {
  const auto found = std::find(table.begin(), table.end(), record);
  if (found != table.end()) return static_cast<std::uint64_t>(found - table.begin());
  table.push_back(record);
  return table.size() - 1;
}

}  // namespace

std::string korean_face(std::string_view face) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames = {{
      {"Batang", "바탕"},
      {"BatangChe", "바탕체"},
      {"Gulim", "굴림"},
      {"GulimChe", "굴림체"},
      {"Dotum", "돋움"},
      {"DotumChe", "돋움체"},
      {"Gungsuh", "궁서"},
      {"GungsuhChe", "궁서체"},
      {"Malgun Gothic", "맑은 고딕"},
  }};
  for (const auto& [english, korean] : kNames) {
    if (face == english) return std::string(korean);
  }
  return std::string(face);
}

FontIds Header::font_ids(const templates::Fonts& set,
                         std::span<const std::pair<std::string, std::string>> alternates) {
  FontIds ids{};
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const std::string_view face = pick(set, slot);
    std::string_view substitute;
    // Keys are compared with the face as the set spells it, before the Korean renaming, and the
    // first match wins.
    for (const auto& [name, alternate] : alternates) {
      if (name == face) {
        substitute = alternate;
        break;
      }
    }
    std::vector<Font>& list = fonts[slot];
    const std::string written = korean_face(face);
    // Ids count within one slot's list: a set naming only the Latin face "Batang" gets id 0 in all
    // seven slots of an empty header.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Font& font) { return font.face == written; });
    if (found != list.end()) {
      ids[slot] = static_cast<std::uint64_t>(found - list.begin());
    } else {
      list.push_back({written, korean_face(substitute)});
      ids[slot] = list.size() - 1;
    }
  }
  return ids;
}

std::uint64_t Header::character(const Char& record) {
  return registered(chars, record);
}

std::uint64_t Header::para(const Para& record) {
  return registered(paras, record);
}

}  // namespace kimbet::conversion::hwpx_package
