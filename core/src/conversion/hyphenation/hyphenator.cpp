#include "conversion/hyphenation/hyphenator.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include <unicode/uchar.h>

#include "conversion/languages/languages.h"
#include "json/built_in.h"
#include "support/fatal.h"
#include "support/unicode.h"
#include "support/utf8.h"

extern "C" {
#define KIMBET_SET(symbol)    \
  extern const char symbol[]; \
  extern const unsigned long symbol##_size;
KIMBET_SET(kimbet_hyphenation_de_1996)
KIMBET_SET(kimbet_hyphenation_en_gb)
KIMBET_SET(kimbet_hyphenation_en_us)
KIMBET_SET(kimbet_hyphenation_es)
KIMBET_SET(kimbet_hyphenation_fr)
KIMBET_SET(kimbet_hyphenation_pt)
KIMBET_SET(kimbet_hyphenation_ru)
KIMBET_SET(kimbet_hyphenation_tr)
#undef KIMBET_SET
}

namespace kimbet::conversion::hyphenation {
namespace {

constexpr char32_t kApostrophe = U'\'';

std::u32string characters(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) out.push_back(support::utf8::next(text, at));
  return out;
}

// The white-space separated tokens of a text.
std::vector<std::u32string> tokens(std::string_view text) {
  std::vector<std::u32string> out;
  std::u32string token;
  for (const char32_t c : characters(text)) {
    if (support::unicode::is_white_space(c)) {
      if (!token.empty()) out.push_back(std::move(token));
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) out.push_back(std::move(token));
  return out;
}

std::size_t whole(const json::Value& set, std::string_view key) {
  const auto& value = json::only_member(set, key, kOurs);
  if (value.type != json::Value::Type::Unsigned) {
    support::fatal(kOurs, std::string(key) + " is " + json::describe(value));
  }
  return static_cast<std::size_t>(value.unsigned_number);
}

const std::string& text(const json::Value& set, std::string_view key) {
  const auto& value = json::only_member(set, key, kOurs);
  if (!value.is_string()) support::fatal(kOurs, std::string(key) + " is " + json::describe(value));
  return value.string;
}

}  // namespace

Hyphenator Hyphenator::build(std::string_view set, std::string_view name) {
  const auto root = json::built_in(set, kOurs);
  json::object_of(root, "the set", kOurs);
  Hyphenator out;
  out.left_ = whole(root, "left");
  out.right_ = whole(root, "right");
  const auto& patterns = text(root, "patterns");
  for (const auto& token : tokens(patterns)) {
    std::u32string letters;
    std::vector<std::uint8_t> digits{0};
    for (const char32_t c : token) {
      if (c >= U'0' && c <= U'9') {
        digits[letters.size()] = static_cast<std::uint8_t>(c - U'0');
      } else {
        letters.push_back(c);
        digits.push_back(0);
      }
    }
    out.longest_ = std::max(out.longest_, letters.size());
    out.patterns_.insert_or_assign(std::move(letters), std::move(digits));
  }
  for (const auto& token : tokens(text(root, "exceptions"))) {
    std::u32string word;
    std::vector<std::size_t> breaks;
    for (const char32_t c : token) {
      if (c == U'-') {
        breaks.push_back(word.size());
      } else {
        word.push_back(c);
      }
    }
    out.exceptions_.insert_or_assign(std::move(word), std::move(breaks));
  }
  out.elides_ = patterns.find('\'') != std::string::npos;
  out.turkish_ = name == "tr";
  return out;
}

std::vector<std::size_t> Hyphenator::points(std::u32string_view word) const {
  std::u32string lowered(word);
  for (char32_t& c : lowered) {
    if (c == U'\u2019') {
      c = kApostrophe;
    } else if (turkish_ && c == U'I') {
      c = U'\u0131';
    } else if (turkish_ && c == U'\u0130') {
      c = U'i';
    } else {
      // The simple mapping is the first character of the full one, so positions stay put.
      c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    }
  }
  if (elides_) return part_points(lowered);
  std::vector<std::size_t> out;
  std::size_t start = 0;
  for (;;) {
    const auto end = std::min(lowered.find(kApostrophe, start), lowered.size());
    for (const auto p : part_points(std::u32string_view(lowered).substr(start, end - start))) {
      out.push_back(start + p);
    }
    if (end == lowered.size()) return out;
    start = end + 1;
  }
}

std::vector<std::size_t> Hyphenator::part_points(std::u32string_view part) const {
  const std::size_t n = part.size();
  if (n < left_ + right_) return {};
  std::vector<std::size_t> candidates;
  const auto exception = exceptions_.empty() ? exceptions_.end() : exceptions_.find(part);
  if (exception != exceptions_.end()) {
    candidates = exception->second;
  } else {
    const std::u32string padded = U"." + std::u32string(part) + U".";
    std::vector<std::uint8_t> values(n + 3, 0);
    const std::u32string_view view(padded);
    for (std::size_t s = 0; s < padded.size(); ++s) {
      for (std::size_t e = s; e < std::min(s + longest_, padded.size()); ++e) {
        const auto found = patterns_.find(view.substr(s, e - s + 1));
        if (found == patterns_.end()) continue;
        const auto& digits = found->second;
        for (std::size_t k = 0; k < digits.size(); ++k) {
          values[s + k] = std::max(values[s + k], digits[k]);
        }
      }
    }
    for (std::size_t p = 1; p < n; ++p) {
      if (values[p + 1] % 2 == 1) candidates.push_back(p);
    }
  }
  std::erase_if(candidates, [&](std::size_t p) {
    return p < left_ || p + right_ > n || p == 0 || p >= n || part[p - 1] == kApostrophe ||
           part[p] == kApostrophe;
  });
  return candidates;
}

const Hyphenator* hyphenator(std::string_view tag) {
  struct Set {
    std::string_view name;
    const char* text;
    const unsigned long* size;
  };
  static const std::array<Set, 8> kSets = {{
      {"de-1996", kimbet_hyphenation_de_1996, &kimbet_hyphenation_de_1996_size},
      {"en-gb", kimbet_hyphenation_en_gb, &kimbet_hyphenation_en_gb_size},
      {"en-us", kimbet_hyphenation_en_us, &kimbet_hyphenation_en_us_size},
      {"es", kimbet_hyphenation_es, &kimbet_hyphenation_es_size},
      {"fr", kimbet_hyphenation_fr, &kimbet_hyphenation_fr_size},
      {"pt", kimbet_hyphenation_pt, &kimbet_hyphenation_pt_size},
      {"ru", kimbet_hyphenation_ru, &kimbet_hyphenation_ru_size},
      {"tr", kimbet_hyphenation_tr, &kimbet_hyphenation_tr_size},
  }};
  static std::array<std::once_flag, kSets.size()> built;
  static std::array<std::optional<Hyphenator>, kSets.size()> slots;

  const auto rules = languages::rules(tag);
  if (!rules || !rules->hyphenation) return nullptr;
  for (std::size_t index = 0; index < kSets.size(); ++index) {
    const auto& set = kSets[index];
    if (set.name != *rules->hyphenation) continue;
    std::call_once(built[index], [&] {
      slots[index] = Hyphenator::build(std::string_view(set.text, *set.size), set.name);
    });
    return &*slots[index];
  }
  return nullptr;
}

}  // namespace kimbet::conversion::hyphenation
