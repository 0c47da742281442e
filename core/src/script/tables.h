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

class HanTables {
 public:
  // From the characters of each table, in any order.
  HanTables(std::u32string_view traditional, std::u32string_view simplified);

  bool is_traditional(char32_t c) const { return c < kPlane && traditional_.test(c); }
  bool is_simplified(char32_t c) const { return c < kPlane && simplified_.test(c); }
  // The number of characters of each table.
  std::size_t traditional_size() const { return traditional_.count(); }
  std::size_t simplified_size() const { return simplified_.count(); }

 private:
  // Every character of the tables is in the Basic Multilingual Plane (the constructor
  // checks): one bit each there answers without a search, 16 KiB for both.
  static constexpr char32_t kPlane = 0x10000;

  std::bitset<kPlane> traditional_;
  std::bitset<kPlane> simplified_;
};

const HanTables& han_tables();

}  // namespace kimbet::script
