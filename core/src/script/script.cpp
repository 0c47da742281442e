/*
 * Finds a text's language in two separate ways: by counting its letters and by reading a "lang"
 * field from its front matter. For counting, each character goes to a Counter, which raises the
 * counter of its script and gathers the current word; when the word ends it is looked up in the
 * stop-word lists. Letters::language then turns the totals into a tag by fixed shares. For the
 * declared language, Lines splits the text, field_in finds the value and normalised_tag brings it
 * into one spelling. Strings and ropes share all of this and differ only in how their bytes are
 * supplied.
 */
#include "script/script.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <unicode/uchar.h>

#include "script/counter.h"
#include "script/tables.h"
#include "support/rope.h"
#include "support/unicode.h"
#include "support/utf8.h"
#include "words/classes.h"
#include "words/counter.h"
#include "words/slices.h"

namespace kimbet::script {
namespace {

constexpr std::size_t kListCounters = 16;  // index of the first stop-word counter in fields()

// The range also spans the signs × (U+00D7) and ÷ (U+00F7); character() drops them earlier because
// they are not alphabetic.
bool latin_range(char32_t c) {
  return (c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF);
}

// Holds ă, đ, ơ, ư and the block from U+1EA0. Letters such as â and é are left out because French
// has them too.
bool vietnamese(char32_t c) {
  return c == 0x102 || c == 0x103 || c == 0x110 || c == 0x111 || c == 0x1A0 || c == 0x1A1 ||
         c == 0x1AF || c == 0x1B0 || (c >= 0x1EA0 && c <= 0x1EF9);
}

// Holds ğ, ı, İ and ş, but not ç, ö or ü, which French or German also use.
bool turkish(char32_t c) {
  return c == 0x11E || c == 0x11F || c == 0x130 || c == 0x131 || c == 0x15E || c == 0x15F;
}

bool arabic_range(char32_t c) {
  return (c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool urdu(char32_t c) {
  return c == 0x679 || c == 0x688 || c == 0x691 || c == 0x6BA || c == 0x6BE || c == 0x6C1 ||
         c == 0x6D2;
}

bool jawi(char32_t c) {
  return c == 0x6A0 || c == 0x6A4 || c == 0x6BD || c == 0x6CF || c == 0x762;
}

// Urdu is written with these letters too, so language() has to test for Urdu before Persian.
bool persian(char32_t c) {
  return c == 0x67E || c == 0x686 || c == 0x698 || c == 0x6A9 || c == 0x6AF || c == 0x6CC;
}

bool hebrew_range(char32_t c) {
  return (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x5EF && c <= 0x5F2) || (c >= 0xFB1D && c <= 0xFB4F);
}

}  // namespace

// Each CJK character raises `cjk` and at most one of its four finer counters; a Han character in
// neither table raises `cjk` alone. Any other letter raises exactly one script counter, and the
// language-specific ones come on top, so `vietnamese` never exceeds `latin`.
void Counter::character(char32_t c, std::uint8_t classes) {
  if (classes & words::kCjk) {
    // A CJK character is never part of a gathered word, so it ends the one before it.
    end_word();
    ++letters_.cjk;
    if (words::kana(c)) {
      ++letters_.kana;
    } else if (words::hangul(c)) {
      ++letters_.hangul;
    } else if (han_.is_traditional(c)) {
      ++letters_.traditional;
    } else if (han_.is_simplified(c)) {
      ++letters_.simplified;
    }
    return;
  }
  if (c <= 0xA9 || !(classes & words::kAlphabetic)) {
    end_word();
    return;
  }
  if (latin_range(c)) {
    ++letters_.latin;
    if (vietnamese(c)) ++letters_.vietnamese;
    if (turkish(c)) ++letters_.turkish;
  } else if (c >= 0x400 && c <= 0x4FF) {
    ++letters_.cyrillic;
  } else if (arabic_range(c)) {
    ++letters_.arabic;
    if (urdu(c)) ++letters_.urdu;
    if (jawi(c)) ++letters_.jawi;
    if (persian(c)) ++letters_.persian;
  } else if (hebrew_range(c)) {
    ++letters_.hebrew;
  } else if (c >= 0xE00 && c <= 0xE7F) {
    ++letters_.thai;
  } else {
    ++letters_.other;
  }
  // The full lower-case form; only U+0130 lowers to more than one character.
  if (c == 0x130) {
    push(U'i');
    push(0x307);
  } else {
    // Letters of every script are pushed, not only Latin ones, so a word of mixed scripts is
    // looked up as a whole and its Latin part is not mistaken for a stop word.
    push(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  }
}

void Counter::look_up_word() {
  // The length test must come first: `word_` keeps nine letters while `length_` goes on counting,
  // so for a longer word the index of the last letter would lie outside the array. may_hold() then
  // gets the first letter, last letter and length, before a string is built.
  if (length_ <= kWordLetters && stop_words_.may_hold(word_[0], word_[length_ - 1], length_)) {
    std::string word;
    for (std::size_t i = 0; i < length_; ++i) support::utf8::append(word, word_[i]);
    // A word found in several lists counts once in each. List 0 is fields()[16], which is `en`,
    // and list 1 is `de`.
    for (const StopWords::Entry& entry : stop_words_.find(word)) {
      ++(letters_.*Letters::fields()[kListCounters + entry.list]);
    }
  }
  // Emptied whether or not the word was found, or the next word would be joined to it.
  length_ = 0;
}

namespace {

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whole characters are decoded, so white space outside ASCII is trimmed too; `at` ends up as the
// length of the first character.
std::string_view trim_start(std::string_view text) {
  while (!text.empty()) {
    std::size_t at = 0;
    if (!support::unicode::is_white_space(support::utf8::next(text, at))) break;
    text.remove_prefix(at);
  }
  return text;
}

std::string_view trim(std::string_view text) {
  text = trim_start(text);
  while (!text.empty()) {
    // Steps back from the last byte to the start of its character: for U+3000, bytes E3 80 80,
    // from the last 80 to E3.
    std::size_t start = text.size() - 1;
    while (start > 0 && continuation(text[start])) --start;
    std::size_t at = start;
    if (!support::unicode::is_white_space(support::utf8::next(text, at))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// The lines of a text, split at LF and read one at a time from its pieces.
class Lines {
 public:
  // `source` gives the next piece of the text, empty at the end.
  explicit Lines(std::function<std::string_view()> source) : source_(std::move(source)) {}

  // The next line without its LF, of which at most about `limit` bytes are kept (whole
  // characters); none at the end of the text.
  std::optional<std::string> next(std::size_t limit = std::string::npos) {
    // "a\n\nb" gives "a", an empty line and "b"; a final LF adds no further line. `any` tells an
    // empty line from the end of the text.
    std::string line;
    bool any = false, cut = false;
    for (;;) {
      if (piece_.empty()) piece_ = source_();
      if (piece_.empty()) {
        if (!any) return std::nullopt;
        break;
      }
      any = true;
      const std::size_t newline = piece_.find('\n');
      const std::string_view part = piece_.substr(0, newline);
      // Never wraps, since no more than `room` bytes are appended each time. Past the limit the
      // rest of the line is still read up to its LF but not copied, so the next call starts at the
      // right place.
      const std::size_t room = limit - line.size();
      cut = cut || part.size() > room;
      line.append(part.substr(0, room));
      // Without an LF the whole piece is used up and the loop goes on, as a line may run across
      // several pieces.
      piece_.remove_prefix(newline == std::string_view::npos ? piece_.size() : newline + 1);
      if (newline != std::string_view::npos) break;
    }
    if (cut) {
      // Drop the last character, which the limit may have cut in two.
      std::size_t lead = line.size();
      while (lead > 0 && continuation(line[lead - 1])) --lead;
      // An ASCII byte at the end cannot have been cut in two, so it stays.
      if (lead > 0 && static_cast<unsigned char>(line[lead - 1]) >= 0xC0) line.resize(lead - 1);
    }
    return line;
  }

 private:
  // Only views are passed along, so the text behind the source must outlive this object.
  std::function<std::string_view()> source_;
  std::string_view piece_;
};

// A fence line is short; reading no more of a long first line keeps a text without
// front matter from being copied.
constexpr std::size_t kFenceLimit = 4096;
// Counted after the opening fence; a key further down is not found, which bounds the search when
// the closing fence is missing.
constexpr int kFrontMatterLines = 63;

// Returns the first match. A key with nothing after its separator gives an empty string, not none.
std::optional<std::string> field_in(Lines& lines, std::string_view key) {
  const std::optional<std::string> first = lines.next(kFenceLimit);
  if (!first) return std::nullopt;
  const std::string_view fence = trim(*first);
  if (fence != "---" && fence != "+++") return std::nullopt;
  const bool yaml = fence == "---";
  for (int i = 0; i < kFrontMatterLines; ++i) {
    const std::optional<std::string> read = lines.next();
    if (!read) break;
    const std::string_view line = trim(*read);
    if (line == fence || (yaml && line == "...")) break;
    // A prefix is not enough: for the key "lang" the line "language: en" passes here, but the next
    // character left is "u" instead of ":", so it is skipped below.
    if (!line.starts_with(key)) continue;
    const std::string_view rest = trim_start(line.substr(key.size()));
    if (rest.empty() || rest.front() != (yaml ? ':' : '=')) continue;
    std::string_view value = rest.substr(1);
    // "en # note" becomes "en"; a "#" without a space before it stays part of the value.
    value = trim(value.substr(0, value.find(" #")));
    const auto quote = [](char c) { return c == '"' || c == '\''; };
    while (!value.empty() && quote(value.front())) value.remove_prefix(1);
    while (!value.empty() && quote(value.back())) value.remove_suffix(1);
    return std::string(value);
  }
  return std::nullopt;
}

// True for an empty text, so callers check the length themselves.
bool ascii_letters(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

bool ascii_alphanumeric(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  });
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
  return out;
}

std::string raised(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c & ~0x20) : c;
  return out;
}

// "en_us" -> "en-US", "sr-latn-rs" -> "sr-Latn-RS", Chinese to "zh-Hant" or "zh-Hans"; none
// for a value that is no plausible language tag.
std::optional<std::string> normalised_tag(std::string_view value) {
  // There is always at least one subtag, so subtags[0] exists even for an empty value. "en--us"
  // yields an empty one in the middle, which is refused below.
  std::vector<std::string_view> subtags;
  for (;;) {
    const std::size_t cut = value.find_first_of("-_");
    subtags.push_back(value.substr(0, cut));
    if (cut == std::string_view::npos) break;
    value.remove_prefix(cut + 1);
  }
  if (subtags[0].size() < 2 || subtags[0].size() > 3 || !ascii_letters(subtags[0]))
    return std::nullopt;
  std::string tag = lowered(subtags[0]);
  bool after_singleton = false;
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    const std::string_view subtag = subtags[i];
    if (subtag.empty() || subtag.size() > 8 || !ascii_alphanumeric(subtag)) return std::nullopt;
    tag += '-';
    // After a one-character subtag the length no longer tells a region or script, so the rest is
    // only put in lower case: "en-x-US" becomes "en-x-us".
    if (after_singleton || subtag.size() == 1) {
      after_singleton = true;
      tag += lowered(subtag);
    } else if (subtag.size() == 2) {
      tag += raised(subtag);
    } else if (subtag.size() == 4) {
      tag += raised(subtag.substr(0, 1)) + lowered(subtag.substr(1));
    } else {
      // Other lengths keep their spelling, such as the region in "es-419".
      tag += subtag;
    }
  }
  // The size test keeps three-letter codes that merely begin with "zh", such as "zha", out of the
  // Chinese rules.
  if (tag.substr(0, 2) != "zh" || subtags[0].size() != 2) return tag;
  // Chinese is told apart by script: a region stands for the script used there.
  if (subtags.size() == 2 && subtags[1].size() == 2) {
    const std::string_view region = std::string_view(tag).substr(3);
    if (region == "TW" || region == "HK" || region == "MO") return "zh-Hant";
    if (region == "CN" || region == "SG") return "zh-Hans";
    return std::nullopt;
  }
  // "zh-hant-hk" ends as "zh-Hant". A plain "zh" names no script and gives none.
  if (tag.size() >= 7) {
    const std::string_view script = std::string_view(tag).substr(3, 4);
    if (script == "Hant" || script == "Hans") return "zh-" + std::string(script);
  }
  return std::nullopt;
}

Lines lines_of(std::string_view text) {
  return Lines([text, given = false]() mutable -> std::string_view {
    if (given) return {};
    given = true;
    return text;
  });
}

// After each piece `at` stands at the start of the next leaf, so leaves are read one by one and
// only as far as lines are asked for. The rope is held by reference and must outlive the result.
Lines lines_of(const support::Rope& text) {
  return Lines([&text, at = std::size_t{0}]() mutable -> std::string_view {
    if (at >= text.bytes()) return {};
    const auto [leaf, start] = text.chunk_at(at);
    const std::string_view piece = leaf.substr(at - start);
    at = start + leaf.size();
    return piece;
  });
}

}  // namespace

// Adding and subtracting go through this list, so a counter missing here would be left out of the
// sums. The entries from index 16 must follow the numbering of the stop-word lists, as
// look_up_word() computes its index from it.
const std::array<std::uint64_t Letters::*, 24>& Letters::fields() {
  static constexpr std::array<std::uint64_t Letters::*, 24> kFields = {
      &Letters::cjk,        &Letters::kana,  &Letters::hangul,     &Letters::traditional,
      &Letters::simplified, &Letters::latin, &Letters::cyrillic,   &Letters::arabic,
      &Letters::urdu,       &Letters::jawi,  &Letters::persian,    &Letters::hebrew,
      &Letters::thai,       &Letters::other, &Letters::vietnamese, &Letters::turkish,
      &Letters::en,         &Letters::de,    &Letters::fr,         &Letters::es,
      &Letters::pt_br,      &Letters::id_ms, &Letters::id,         &Letters::ms};
  return kFields;
}

void Letters::add_assign(const Letters& more) {
  for (const auto field : fields()) this->*field += more.*field;
}

// Stops at 0 instead of wrapping.
void Letters::sub_assign(const Letters& less) {
  for (const auto field : fields())
    this->*field = this->*field > less.*field ? this->*field - less.*field : 0;
}

std::optional<std::string> Letters::language(std::uint64_t other_words) const {
  if (cjk == 0 && other_words == 0) return std::nullopt;
  // One CJK character weighs as much as one other word, and a tie goes to CJK.
  if (cjk > 0 && cjk >= other_words) {
    // Japanese text is largely Han characters, so a tenth is enough: 10 kana among 100. Korean
    // needs a quarter.
    if (kana * 10 >= cjk) return "ja";
    if (hangul * 4 >= cjk) return "ko";
    if (traditional > simplified) return "zh-Hant";
    if (traditional < simplified) return "zh-Hans";
    return "und-Hani";
  }

  // The script with the most letters; a later script wins a tie.
  enum class Script { Latin, Cyrillic, Arabic, Hebrew, Thai };
  Script winner = Script::Latin;
  std::uint64_t most = latin;
  for (const auto& [script, count] :
       {std::pair{Script::Cyrillic, cyrillic}, std::pair{Script::Arabic, arabic},
        std::pair{Script::Hebrew, hebrew}, std::pair{Script::Thai, thai}}) {
    if (!(most > count)) {
      winner = script;
      most = count;
    }
  }
  // If no script has letters, the ties above leave Thai as the winner with 0, which this test
  // catches. It also ensures that the shares below are taken of a count above 0.
  if (most == 0 || other >= most) return "und";
  switch (winner) {
    case Script::Cyrillic:
      return "ru";
    case Script::Hebrew:
      return "he";
    case Script::Thai:
      return "th";
    case Script::Arabic:
      // Of 1000 Arabic letters, 10 Urdu ones suffice, then 10 Jawi ones, then 20 Persian ones. The
      // order matters because the alphabets share letters.
      if (urdu * 100 >= arabic) return "ur";
      if (jawi * 100 >= arabic) return "ms-Arab";
      if (persian * 50 >= arabic) return "fa";
      return "ar";
    case Script::Latin:
      break;
  }

  if (vietnamese * 100 >= latin) return "vi";
  if (turkish * 100 >= latin) return "tr";
  // Malay and Indonesian share much of their vocabulary, so they stand as one candidate; apart,
  // each would keep the other from winning.
  const std::uint64_t malay_indonesian = id_ms + id + ms;
  std::array<std::uint64_t, 6> votes = {en, de, fr, es, pt_br, malay_indonesian};
  std::sort(votes.begin(), votes.end(), std::greater<>());
  const std::uint64_t best = votes[0], second = votes[1];
  // 6 against 3 is enough, 5 against 3 is not. Passing also means that no other candidate equals
  // `best`, so the search below can match one list at most.
  if (best < 3 || best < 2 * second) return "und-Latn";
  const std::array<std::pair<std::uint64_t, const char*>, 5> lists = {
      {{en, "en"}, {de, "de"}, {fr, "fr"}, {es, "es"}, {pt_br, "pt-BR"}}};
  for (const auto& [count, tag] : lists) {
    if (count == best) return tag;
  }
  // Only the joint candidate is left here. 4 against 2 decides for one language, 3 against 2
  // answers both.
  if (id != 0 && id >= 2 * ms) return "id";
  if (ms != 0 && ms >= 2 * id) return "ms";
  return "id|ms";
}

Letters count_slice(std::string_view text) {
  Counter counter;
  words::feed_utf8(text, counter);
  return counter.finish();
}

Letters count_slice(const support::Rope& text, std::size_t from, std::size_t to) {
  // A range shorter than one slice is counted directly, without being divided.
  if (to >= from + words::kSliceChars) return count_slices(text, from, to, words::kSliceChars);
  return words::count_chars<Counter>(text, from, to);
}

Letters count_slices(const support::Rope& text, std::size_t from, std::size_t to,
                     std::size_t slice) {
  return words::sum_over_slices<Letters>(text, from, to, slice, [&](std::size_t a, std::size_t b) {
    return words::count_chars<Counter>(text, a, b);
  });
}

std::optional<std::string> field(std::string_view text, std::string_view key) {
  Lines lines = lines_of(text);
  return field_in(lines, key);
}

std::optional<std::string> field(const support::Rope& text, std::string_view key) {
  Lines lines = lines_of(text);
  return field_in(lines, key);
}

// None both when the field is missing and when its value is no usable tag, so callers cannot tell
// the two apart.
std::optional<std::string> declared(std::string_view text) {
  const std::optional<std::string> lang = field(text, "lang");
  return lang ? normalised_tag(*lang) : std::nullopt;
}

std::optional<std::string> declared(const support::Rope& text) {
  const std::optional<std::string> lang = field(text, "lang");
  return lang ? normalised_tag(*lang) : std::nullopt;
}

}  // namespace kimbet::script
