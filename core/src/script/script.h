#pragma once
// Script statistics and the language of a text: letters counted by script, stop-word hits
// of eight Latin-script languages, and the language a document declares in its front
// matter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::support {
class Rope;
}

namespace kimbet::script {

struct Letters {
  std::uint64_t cjk = 0;  // the whole CJK class (Han, kana, hangul syllables)
  std::uint64_t kana = 0;
  std::uint64_t hangul = 0;
  std::uint64_t traditional = 0;  // Han characters of the traditional table
  std::uint64_t simplified = 0;   // Han characters of the simplified table
  std::uint64_t latin = 0;        // ASCII letters, U+00C0-U+024F and U+1E00-U+1EFF letters
  std::uint64_t cyrillic = 0;
  std::uint64_t arabic = 0;
  std::uint64_t urdu = 0;     // also counted in arabic
  std::uint64_t jawi = 0;     // also counted in arabic
  std::uint64_t persian = 0;  // also counted in arabic
  std::uint64_t hebrew = 0;
  std::uint64_t thai = 0;
  std::uint64_t other = 0;       // every other letter above U+00A9
  std::uint64_t vietnamese = 0;  // also counted in latin
  std::uint64_t turkish = 0;     // also counted in latin
  // Words found in each stop-word list (see kListLanguages).
  std::uint64_t en = 0, de = 0, fr = 0, es = 0, pt_br = 0, id_ms = 0, id = 0, ms = 0;

  // The 24 counters in declaration order.
  static const std::array<std::uint64_t Letters::*, 24>& fields();

  void add_assign(const Letters& more);
  // Counter by counter, a counter that would go below 0 becoming 0.
  void sub_assign(const Letters& less);

  // The language these letters point to, given the number of non-CJK words of the text:
  // a tag such as "en", "zh-Hant", "id|ms"; "und", "und-Latn" or "und-Hani" when letters
  // were counted but decide nothing; none for a text with no words at all.
  std::optional<std::string> language(std::uint64_t other_words) const;

  bool operator==(const Letters&) const = default;
};

// The letters of valid UTF-8 text.
Letters count_slice(std::string_view text);
// The letters of the characters [from, to) of a rope, walking its leaves without a copy;
// ranges of words::kSliceChars and more are counted as count_slices does.
Letters count_slice(const support::Rope& text, std::size_t from, std::size_t to);
// The same letters, counted in slices of about `slice` characters on several threads.
Letters count_slices(const support::Rope& text, std::size_t from, std::size_t to,
                     std::size_t slice);

// The value of `key` in the text's leading front matter ("---" YAML, "+++" TOML, within
// the 63 lines after the fence): quotes and a trailing " #" comment removed. None when the
// text has no front matter or the key is not in it.
std::optional<std::string> field(std::string_view text, std::string_view key);
std::optional<std::string> field(const support::Rope& text, std::string_view key);

// The language tag the front matter's "lang" declares, normalised ("en_us" gives
// "en-US", "zh_tw" "zh-Hant"); none when there is none or it is not a plausible tag.
std::optional<std::string> declared(std::string_view text);
std::optional<std::string> declared(const support::Rope& text);

}  // namespace kimbet::script
