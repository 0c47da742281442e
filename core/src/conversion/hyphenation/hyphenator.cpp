#include "conversion/hyphenation/hyphenator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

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

// The breaks of a word a thread broke lately, kept in a slot of a table that its hash picks
// (a later word of that hash takes the slot): a text repeats its words, and the lookup
// costs less than the walk of the patterns.
constexpr std::size_t kLongestKept = 16;  // letters of a word a slot keeps

struct WordSlot {
  std::uint64_t serial = 0;  // of the set that broke it; 0 for an empty slot
  std::uint8_t length = 0;
  std::uint8_t count = 0;
  std::array<std::uint8_t, 8> points{};
  std::array<char32_t, kLongestKept> word{};
};

// The slot of the lowered word, or null for a word too long to keep.
WordSlot* remembered_slot(std::uint64_t serial, std::u32string_view word) {
  constexpr std::size_t kSlots = 1 << 14;
  thread_local std::vector<WordSlot> slots(kSlots);
  if (word.size() > kLongestKept) return nullptr;
  std::uint64_t hash = 1469598103934665603ULL ^ serial;
  for (const char32_t c : word) hash = (hash ^ c) * 1099511628211ULL;
  return &slots[(hash ^ hash >> 29) & (kSlots - 1)];
}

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
  if (value.type() != json::Value::Type::Unsigned) {
    support::fatal(kOurs, std::string(key) + " is " + json::describe(value));
  }
  return static_cast<std::size_t>(value.unsigned_number());
}

std::string_view text(const json::Value& set, std::string_view key) {
  const auto& value = json::only_member(set, key, kOurs);
  if (!value.is_string()) support::fatal(kOurs, std::string(key) + " is " + json::describe(value));
  return value.string();
}

// The trie while it is built: each node's edges as (code, node) pairs, ascending by code,
// and its pattern's gap values.
struct Growing {
  std::vector<std::pair<std::uint16_t, std::uint32_t>> edges;
  std::vector<std::uint8_t> gaps;
  bool pattern = false;
};

// Lowers one character of a word; the simple mapping is the first character of the full
// one, so positions stay put.
char32_t lowered(char32_t c, bool turkish) {
  if (c == U'\u2019') return kApostrophe;
  if (turkish && c == U'I') return U'\u0131';
  if (turkish && c == U'\u0130') return U'i';
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// The grown trie as a double array (the layout of Hyphenator::State), its gap values
// appended to `gaps`. Nodes are placed breadth first, each at the lowest base whose slots
// for all of its edges are free: a node of one edge from the lowest free slot on, a node of
// more only within the last stretch of the array, so that the holes a search passes over
// do not make building quadratic.
template <class State>
std::vector<State> double_array(const std::vector<Growing>& trie, std::vector<std::uint8_t>& gaps) {
  std::vector<State> states(1);
  states[0].parent = 0;
  std::vector<std::uint32_t> slot_of(trie.size(), 0);  // trie node to its state
  std::size_t first_free = 1;                          // no slot below it is free
  std::vector<std::uint32_t> queue{0};
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::uint32_t node = queue[q];
    const std::uint32_t slot = slot_of[node];
    const auto& grown = trie[node];
    states[slot].begin = static_cast<std::uint32_t>(gaps.size());
    gaps.insert(gaps.end(), grown.gaps.begin(), grown.gaps.end());
    states[slot].end = static_cast<std::uint32_t>(gaps.size());
    if (grown.edges.empty()) continue;
    while (first_free < states.size() && states[first_free].parent >= 0) ++first_free;
    const std::size_t lowest = grown.edges.front().first;
    constexpr std::size_t kStretch = 256;
    const std::size_t from = grown.edges.size() == 1 || states.size() < first_free + kStretch
                                 ? first_free
                                 : states.size() - kStretch;
    std::size_t base = from > lowest ? from - lowest : 0;
    const auto fits = [&](std::size_t candidate) {
      return std::all_of(grown.edges.begin(), grown.edges.end(), [&](const auto& edge) {
        const std::size_t at = candidate + edge.first;
        return at >= states.size() || states[at].parent < 0;
      });
    };
    while (!fits(base)) ++base;
    states[slot].base = static_cast<std::uint32_t>(base);
    for (const auto& [code, next] : grown.edges) {
      const std::size_t at = base + code;
      if (at >= states.size()) states.resize(at + 1);
      states[at].parent = static_cast<std::int32_t>(slot);
      slot_of[next] = static_cast<std::uint32_t>(at);
      queue.push_back(next);
    }
  }
  return states;
}

}  // namespace

Hyphenator Hyphenator::build(std::string_view set, std::string_view name) {
  const auto root = json::built_in(set, kOurs);
  json::object_of(root, "the set", kOurs);
  Hyphenator out;
  out.left_ = whole(root, "left");
  out.right_ = whole(root, "right");
  const auto& patterns = text(root, "patterns");
  const auto pattern_tokens = tokens(patterns);
  // Letter codes in the order of the characters, so that a node's edges sort by character.
  std::vector<char32_t> letters;
  for (const auto& token : pattern_tokens) {
    for (const char32_t c : token) {
      if (c < U'0' || c > U'9') letters.push_back(c);
    }
  }
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  out.codes_.assign(letters.empty() ? 0 : letters.back() + 1, 0);
  for (std::size_t i = 0; i < letters.size(); ++i) {
    out.codes_[letters[i]] = static_cast<std::uint16_t>(i + 1);
  }
  std::vector<Growing> trie(1);
  for (const auto& token : pattern_tokens) {
    std::uint32_t node = 0;
    std::vector<std::uint8_t> gaps{0};
    std::size_t length = 0;
    for (const char32_t c : token) {
      if (c >= U'0' && c <= U'9') {
        gaps.back() = static_cast<std::uint8_t>(c - U'0');
        continue;
      }
      const auto code = out.codes_[c];
      auto& edges = trie[node].edges;
      auto edge =
          std::lower_bound(edges.begin(), edges.end(), code,
                           [](const auto& e, std::uint16_t wanted) { return e.first < wanted; });
      if (edge == edges.end() || edge->first != code) {
        edge = edges.insert(edge, {code, static_cast<std::uint32_t>(trie.size())});
        node = edge->second;
        trie.emplace_back();
      } else {
        node = edge->second;
      }
      gaps.push_back(0);
      ++length;
    }
    out.longest_ = std::max(out.longest_, length);
    out.patterns_ += trie[node].pattern ? 0 : 1;
    trie[node].pattern = true;
    trie[node].gaps = std::move(gaps);  // a repeated pattern replaces the earlier one
  }
  out.states_ = double_array<State>(trie, out.gaps_);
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
    out.exception_lengths_ |= word.size() < 64 ? std::uint64_t{1} << word.size() : 0;
    out.exceptions_.insert_or_assign(std::move(word), std::move(breaks));
  }
  out.elides_ = patterns.find('\'') != std::string::npos;
  out.turkish_ = name == "tr";
  static std::atomic<std::uint64_t> serials{0};
  out.serial_ = ++serials;
  return out;
}

std::vector<std::size_t> Hyphenator::points(std::u32string_view word) const {
  std::vector<std::size_t> out;
  add_points(word, 0, out);
  return out;
}

void Hyphenator::add_points(std::u32string_view word, std::size_t offset,
                            std::vector<std::size_t>& out) const {
  // Reused by every word of the thread: a page breaks millions of them.
  thread_local std::u32string lower;
  lower.resize(word.size());
  for (std::size_t i = 0; i < word.size(); ++i) lower[i] = lowered(word[i], turkish_);
  const std::u32string_view view(lower);
  WordSlot* slot = remembered_slot(serial_, view);
  if (slot != nullptr && slot->serial == serial_ && slot->length == view.size() &&
      std::equal(view.begin(), view.end(), slot->word.begin())) {
    for (std::size_t i = 0; i < slot->count; ++i) out.push_back(offset + slot->points[i]);
    return;
  }
  const std::size_t first = out.size();
  if (elides_) {
    add_part_points(view, offset, out);
  } else {
    for (std::size_t start = 0;;) {
      const auto end = std::min(view.find(kApostrophe, start), view.size());
      add_part_points(view.substr(start, end - start), offset + start, out);
      if (end == view.size()) break;
      start = end + 1;
    }
  }
  if (slot == nullptr || out.size() - first > slot->points.size()) return;
  slot->serial = serial_;
  slot->length = static_cast<std::uint8_t>(view.size());
  std::copy(view.begin(), view.end(), slot->word.begin());
  slot->count = static_cast<std::uint8_t>(out.size() - first);
  for (std::size_t i = first; i < out.size(); ++i) {
    slot->points[i - first] = static_cast<std::uint8_t>(out[i] - offset);
  }
}

std::vector<std::size_t> Hyphenator::part_points(std::u32string_view part) const {
  std::vector<std::size_t> out;
  add_part_points(part, 0, out);
  return out;
}

void Hyphenator::add_part_points(std::u32string_view part, std::size_t offset,
                                 std::vector<std::size_t>& out) const {
  const std::size_t n = part.size();
  if (n < left_ + right_) return;
  const auto allowed = [&](std::size_t p) {
    return p >= left_ && p + right_ <= n && p > 0 && p < n && part[p - 1] != kApostrophe &&
           part[p] != kApostrophe;
  };
  // Most sets have few exceptions or none: their lengths settle most parts without a lookup.
  if (n >= 64 || (exception_lengths_ >> n) & 1) {
    const auto exception = exceptions_.find(part);
    if (exception != exceptions_.end()) {
      for (const auto p : exception->second) {
        if (allowed(p)) out.push_back(offset + p);
      }
      return;
    }
  }
  // The part's letter codes between the two edge marks, and the highest value of each gap.
  thread_local std::vector<std::uint16_t> codes;
  thread_local std::vector<std::uint8_t> values;
  const auto edge = code(U'.');
  codes.resize(n + 2);
  codes.front() = codes.back() = edge;
  for (std::size_t i = 0; i < n; ++i) codes[i + 1] = code(part[i]);
  values.assign(n + 3, 0);
  for (std::size_t s = 0; s < codes.size(); ++s) {
    std::uint32_t state = 0;
    for (std::size_t i = s; i < codes.size() && codes[i] != 0; ++i) {
      const std::size_t next = std::size_t{states_[state].base} + codes[i];
      if (next >= states_.size() || states_[next].parent != static_cast<std::int32_t>(state)) {
        break;
      }
      state = static_cast<std::uint32_t>(next);
      const auto& hit = states_[state];
      for (std::uint32_t k = hit.begin; k < hit.end; ++k) {
        auto& value = values[s + (k - hit.begin)];
        value = std::max(value, gaps_[k]);
      }
    }
  }
  for (std::size_t p = 1; p < n; ++p) {
    if (values[p + 1] % 2 == 1 && allowed(p)) out.push_back(offset + p);
  }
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
