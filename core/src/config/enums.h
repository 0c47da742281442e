#pragma once
// The closed enumerations of the settings record, each kept as a one-byte code in the order
// of its spellings (code 0 is the default), with their JSON codec. Other records use them
// too: the tabs of window sessions carry an EditorMode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/record.h"

namespace kimbet::config {

enum class EditorMode : std::uint8_t { Writing, Split, Source };
enum class FocusUnit : std::uint8_t { Paragraph, Sentence };
enum class SelectionToolbar : std::uint8_t { Auto, Always, Never };
enum class InterfaceFont : std::uint8_t { System, NotoSans, Inter };
enum class WritingFont : std::uint8_t {
  System,
  NotoSans,
  Inter,
  NotoSerif,
  Mono,
  Atkinson,
  Pretendard
};
enum class CodeFont : std::uint8_t { System, JetbrainsMono };

// Spellings<E>::names: the JSON spellings of E in declaration order.
template <class E>
struct Spellings;

template <>
struct Spellings<EditorMode> {
  static constexpr std::array<std::string_view, 3> names = {"writing", "split", "source"};
};
template <>
struct Spellings<FocusUnit> {
  static constexpr std::array<std::string_view, 2> names = {"paragraph", "sentence"};
};
template <>
struct Spellings<SelectionToolbar> {
  static constexpr std::array<std::string_view, 3> names = {"auto", "always", "never"};
};
template <>
struct Spellings<InterfaceFont> {
  static constexpr std::array<std::string_view, 3> names = {"system", "noto-sans", "inter"};
};
template <>
struct Spellings<WritingFont> {
  static constexpr std::array<std::string_view, 7> names = {
      "system", "noto-sans", "inter", "noto-serif", "mono", "atkinson", "pretendard"};
};
template <>
struct Spellings<CodeFont> {
  static constexpr std::array<std::string_view, 2> names = {"system", "jetbrains-mono"};
};

template <class E>
concept Enumeration = requires {
  Spellings<E>::names;
};

template <Enumeration E>
constexpr std::string_view spelling(E value) {
  return Spellings<E>::names[static_cast<std::size_t>(value)];
}

// The codec of E in records (json/record.h): its spelling, or the one-member object form
// of names; refusals list every spelling in order.
template <Enumeration E>
using Spelled = json::Named<E, Spellings<E>::names>;

}  // namespace kimbet::config
