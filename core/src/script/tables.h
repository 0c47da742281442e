#pragma once
// The two built-in tables language detection rests on: Latin-script stop words in eight
// lists, and Han characters written only in Traditional or only in Simplified Chinese.
// Each is built once, on first use (other threads wait for it), then read without locks.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::script {

// The languages of the stop-word lists, by list index. "id|ms" holds the words
// Indonesian and Malay share; "id" and "ms" the words that tell them apart.
inline constexpr std::array<std::string_view, 8> kListLanguages = {"en",    "de",    "fr", "es",
                                                                   "pt-BR", "id|ms", "id", "ms"};

class StopWords {
 public:
  struct Entry {
    std::string word;  // lower case
    std::uint8_t list;
  };

  // From the space-separated lists, one per language of kListLanguages.
  explicit StopWords(std::span<const std::string_view> lists);

  // Whether some word of `length` letters (1 to 9) beginning with `first` and ending with
  // `last` may be in a list; false answers spare the search and are always right.
  bool may_hold(char32_t first, char32_t last, std::size_t length) const;
  // The entries of a word (one per list that holds it), by binary search.
  std::span<const Entry> find(std::string_view word) const;

  // Every entry, sorted by word (byte order) and then by list.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static std::size_t bit(char32_t first, char32_t last, std::size_t length);

  std::vector<Entry> entries_;
  std::bitset<32 * 32 * 9> shapes_;
};

const StopWords& stop_words();

struct HanTables {
  std::vector<char32_t> traditional;  // sorted by code point
  std::vector<char32_t> simplified;

  bool is_traditional(char32_t c) const;
  bool is_simplified(char32_t c) const;
};

const HanTables& han_tables();

}  // namespace kimbet::script
