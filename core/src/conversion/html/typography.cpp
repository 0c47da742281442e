/*
 * Turns the typed characters of one run into a list of edits, each a range of character offsets
 * with the UTF-8 text to show there. A language's rules are first gathered into a record; a pass
 * object then walks the run from left to right, letting one rule at most act at each place. That
 * walk has to come first: it notes the web addresses and the edits that the two later steps, for
 * binding spaces and inverted marks, must respect. Those steps add edits out of order, so each
 * ends by sorting the list.
 */
#include "conversion/html/typography.h"

#include <algorithm>

#include "conversion/text/address.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::html {
namespace {

using runs::RunEdit;
using text::address;

// The character of an offset outside the run: every test is false for it.
constexpr char32_t kNone = 0x110000;

bool one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

bool space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}
bool wordy(char32_t c) {
  return c != kNone && support::unicode::is_alphanumeric(c);
}
bool letter(char32_t c) {
  return c != kNone && support::unicode::is_alphabetic(c);
}
bool digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
// Setting bit 0x20 folds A to Z onto a to z: G is 0x47 and becomes 0x67. The neighbours of the
// capitals, @ and [, land just outside the range.
bool ascii_alphanumeric(char32_t c) {
  return digit(c) || ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
}
// What may stand beside a run of hyphens that becomes a dash. The run's ends count, but brackets
// and other signs do not, so "a--b" changes and "(--b" stays.
bool edge(char32_t c) {
  return c == kNone || space(c) || wordy(c);
}
// What a spaced punctuation mark may follow. The mark itself is not in the set, so in "?!" the
// second mark gets no space of its own. U+FFFC, which stands for an embedded object, counts as
// text.
bool closed(char32_t c) {
  return wordy(c) || one_of(c, U")]}»›”’\"'\uFFFC");
}
bool spoken(char32_t c) {
  return wordy(c) || one_of(c, U"\"'“‘«‹„‚");
}
bool opener(char32_t c) {
  return one_of(c, U"([{-–—");
}
bool aside(char32_t c) {
  return one_of(c, U",.;:");
}
bool lead(char32_t c) {
  return one_of(c, U"\"'“‘«„([");
}
bool mark_closer(char32_t c) {
  return one_of(c, U"\"'»”’)]…");
}

std::string utf8(std::u32string_view characters) {
  std::string text;
  for (const char32_t c : characters) support::utf8::append(text, c);
  return text;
}

bool listed(const std::vector<std::string>& words, std::u32string_view characters) {
  const std::string lower = support::unicode::to_lower(utf8(characters));
  return std::find(words.begin(), words.end(), lower) != words.end();
}

// One call of the pass over one run.
class Pass {
 public:
  Pass(std::u32string_view text, const QuoteMarks& marks)
      : text_(text), marks_(marks), rules_(marks.rules), dashes_(marks.rules.dashes) {}

  std::vector<RunEdit> run() {
    main_pass();
    if (rules_.binding && text_.size() >= 3) bindings();
    if (rules_.invertedMarks && marks_.inverted) inverted_marks();
    return std::move(edits_);
  }

 private:
  char32_t at(std::size_t i) const { return i < text_.size() ? text_[i] : kNone; }
  // The character `back` places before i, kNone before the start.
  char32_t behind(std::size_t i, std::size_t back) const {
    return i >= back ? text_[i - back] : kNone;
  }

  // Offsets must come in rising order during the main pass, since taken_ keeps the end of the last
  // edit alone and step() relies on it to tell whether a space is still free.
  void push(std::size_t a, std::size_t b, std::string text) {
    edits_.push_back({a, b, std::move(text)});
    taken_ = b;
  }

  bool in_address(std::size_t i) const {
    return std::any_of(addresses_.begin(), addresses_.end(),
                       [i](const auto& r) { return r.first <= i && i < r.second; });
  }

  void main_pass() {
    // The shortcut below is sound as long as no punctuation rule names an ASCII letter or digit;
    // if one does, each character has to go through step().
    const bool marks_letters =
        std::any_of(marks_.punctuation.begin(), marks_.punctuation.end(),
                    [](const auto& entry) { return ascii_alphanumeric(entry.first); });
    std::size_t i = 0;
    while (i < text_.size()) {
      // A letter or figure inside a word starts no rule, and most characters of a text are.
      if (!marks_letters && i > 0 && ascii_alphanumeric(text_[i]) &&
          ascii_alphanumeric(text_[i - 1])) {
        ++i;
        continue;
      }
      i = step(i);
    }
  }

  // Applies the first rule that fits at i; returns where to go on.
  std::size_t step(std::size_t i) {
    const char32_t c = text_[i];
    const char32_t before = behind(i, 1);
    const char32_t after = at(i + 1);
    // True when one plain space, itself after a non-space, stands before i and no earlier edit has
    // used it. A rule may then widen its edit back over that space: in "Oui !" the mark is at 4,
    // and the edit covers 3 to 5.
    typed_ = before == U' ' && i >= 2 && taken_ + 1 <= i && !space(text_[i - 2]);
    opens_line_ = dashes_.dialogue && (i == 0 || before == U'\n');
    // Addresses and abbreviations can start only where a word could. They are tried before the
    // other rules so that their stops, hyphens and colons are passed over whole, not edited one by
    // one.
    if (!wordy(before)) {
      if (const std::size_t length = address(text_, i)) {
        addresses_.emplace_back(i, i + length);
        return i + length;
      }
      if (rules_.abbreviations) {
        if (const auto end = abbreviation(i)) return *end;
      }
    }
    if (c == U'-' || c == U'.') return hyphens_or_stops(i);
    if (c == U'—' && opens_line_ && after != kNone && spoken(after)) {
      if (*dashes_.dialogue != "—") push(i, i + 1, *dashes_.dialogue);
      return i + 1;
    }
    if (c == U'—' && dashes_.beforeEm && typed_) {
      push(i - 1, i + 1, *dashes_.beforeEm + "—");
      return i + 1;
    }
    const auto& punctuation = marks_.punctuation;
    if (const auto value = std::find_if(punctuation.begin(), punctuation.end(),
                                        [c](const auto& entry) { return entry.first == c; });
        value != punctuation.end()) {
      // A mark with a letter, figure or slash right after it is part of something written
      // together, as in "10:30", and gets no space.
      if (after != kNone && (wordy(after) || after == U'/')) return i + 1;
      std::string mark;
      support::utf8::append(mark, c);
      // A space already typed is replaced, otherwise one is inserted, so the mark never ends up
      // with both. After two typed spaces neither case fits and the text stays.
      if (typed_ && closed(behind(i, 2))) {
        push(i - 1, i + 1, value->second + mark);
      } else if (closed(before)) {
        push(i, i + 1, value->second + mark);
      }
      return i + 1;
    }
    if (c == U'"' && rules_.gershayim && wordy(before) && wordy(after)) {
      push(i, i + 1, *rules_.gershayim);
      return i + 1;
    }
    if (c == U'"' || c == U'\'') quotation(i, c == U'"');
    return i + 1;
  }

  // The end of the first abbreviation word matching at i, after pushing its shown form.
  std::optional<std::size_t> abbreviation(std::size_t i) {
    const auto& abbreviations = *rules_.abbreviations;
    const auto fold = [](char32_t x) { return x >= U'A' && x <= U'Z' ? x + 32 : x; };
    // The first listed word that fits wins, so where one entry begins another, their order in the
    // rules decides.
    for (const std::string& word : abbreviations.words) {
      // Each character as written, but the first but a space in either case.
      std::size_t cursor = i;
      bool matches = true;
      for (std::size_t byte = 0; byte < word.size() && matches; ++cursor) {
        const char32_t wanted = support::utf8::next(word, byte);
        const char32_t found = at(cursor);
        // A listed "z. B." thus fits "Z. B." at the start of a sentence but not "z. b.". Past the
        // end of the run kNone equals no wanted character and ends the match.
        matches = found == wanted ||
                  (cursor == i && wanted != U' ' && found != kNone && fold(found) == fold(wanted));
      }
      if (!matches || wordy(at(cursor))) continue;
      // Shown as typed, with the rules' space for each of the word's spaces.
      std::string shown;
      // Two positions move together here: byte through the listed word's UTF-8 and typed through
      // the run, one character each turn. The typed capital is kept that way.
      std::size_t typed = i;
      for (std::size_t byte = 0; byte < word.size(); ++typed) {
        if (support::utf8::next(word, byte) == U' ') {
          shown += abbreviations.space;
        } else {
          support::utf8::append(shown, text_[typed]);
        }
      }
      push(i, cursor, std::move(shown));
      return cursor;
    }
    return std::nullopt;
  }

  std::size_t hyphens_or_stops(std::size_t i) {
    const char32_t c = text_[i];
    // The whole row of equal characters is measured and passed over at once. Four stops or four
    // hyphens therefore stay as typed, instead of being read as three and one more.
    std::size_t count = 0;
    while (at(i + count) == c) ++count;
    if (c == U'.') {
      if (count == 3) push(i, i + 3, rules_.ellipsis);
      return i + count;
    }
    const char32_t before = behind(i, 1);
    const char32_t next = at(i + count);
    std::optional<std::string> dash;
    if (count == 3 && opens_line_ && spoken(next)) {
      dash = dashes_.dialogue;
    } else if ((count == 2 || count == 3) && edge(before) &&
               (edge(next) || (dashes_.dialogue && count == 3 && wordy(before) && aside(next)))) {
      // The spaced form needs real white space on both sides; the start or end of the run is not
      // enough, though it does allow the plain double or triple dash.
      const bool spaced_run = dashes_.spacedRun && space(before) && space(next);
      dash = spaced_run ? *dashes_.spacedRun : count == 2 ? dashes_.double_ : dashes_.triple;
    } else if (count == 1 && dashes_.spaced && space(before) && space(next)) {
      dash = dashes_.spaced;
    } else if (count == 1 && dashes_.range && in_range(i)) {
      dash = dashes_.range;
    }
    if (dash) {
      if (count == 3 && dashes_.beforeEm && typed_) {
        push(i - 1, i + 3, *dashes_.beforeEm + *dash);
      } else {
        push(i, i + count, *dash);
      }
    }
    return i + count;
  }

  // A lone hyphen between two figure runs, neither of which touches another hyphen.
  bool in_range(std::size_t i) const {
    // "10-12" is a range. In "2020-05-17" the first hyphen has another after "05" and the second
    // has one before it, so both are kept.
    if (!digit(behind(i, 1)) || !digit(at(i + 1))) return false;
    std::size_t first = i;
    while (first > 0 && digit(text_[first - 1])) --first;
    std::size_t last = i + 1;
    while (digit(at(last))) ++last;
    return behind(first, 1) != U'-' && at(last) != U'-';
  }

  void quotation(std::size_t i, bool double_mark) {
    const char32_t before = behind(i, 1);
    const char32_t after = at(i + 1);
    const auto& [opening, closing] = double_mark ? marks_.double_ : marks_.single;
    const std::string room = double_mark ? marks_.inside : "";
    // A reference, so that the assignment at the end updates the state of this kind of mark.
    // Double and single quotations are tracked apart and can be nested.
    bool& open = double_mark ? double_open_ : single_open_;
    // An apostrophe inside a word, as in "don't", or before figures, as in "'90s", must leave the
    // quotation state alone, or the next single mark would close a quotation that was never
    // opened.
    if (!double_mark &&
        ((wordy(before) && wordy(after)) || ((before == kNone || space(before)) && digit(after)))) {
      push(i, i + 1, rules_.apostrophe);
      return;
    }
    // A mark right after an opening one may open too, which lets "'Hi turn into two opening marks.
    // opened_ is shared by both kinds for this reason.
    const bool boundary =
        before == kNone || space(before) || opener(before) || (opened_ && *opened_ + 1 == i);
    const bool bare_after = after == kNone || space(after);
    // With white space on both sides the mark's shape tells nothing, so the state decides: in "
    // Bonjour " typed with inner spaces, the first mark opens and the last closes. The typed space
    // then serves as the inner one, and no room is added.
    const bool opens = boundary && ((bare_after && !open) || !bare_after);
    // With no single quotation open there is nothing to close, so the mark in "the dogs' bowls" is
    // an apostrophe.
    if (!opens && !double_mark && !single_open_) {
      push(i, i + 1, rules_.apostrophe);
      return;
    }
    if (opens) {
      push(i, i + 1, opening + (bare_after ? "" : room));
      opened_ = i;
    } else {
      push(i, i + 1, (before == kNone || space(before) ? "" : room) + closing);
    }
    open = opens;
  }

  void bindings() {
    const auto& binding = *rules_.binding;
    const std::size_t n = text_.size();
    std::vector<RunEdit> candidates;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      // In a row of spaces, the last alone passes this test.
      if (text_[i] != U' ' || space(text_[i + 1])) continue;
      if (in_address(i - 1) || in_address(i) || in_address(i + 1)) continue;
      std::size_t s = i;
      while (s > 0 && letter(text_[s - 1])) --s;
      std::size_t f = i;
      while (f > 0 && digit(text_[f - 1])) --f;
      const std::size_t counted = i - f;
      std::size_t e = i + 1;
      while (letter(at(e))) ++e;
      const auto bound = [&] {
        if (s < i && !wordy(behind(s, 1)) && listed(binding.after, text_.substr(s, i - s)) &&
            (wordy(text_[i + 1]) || lead(text_[i + 1]))) {
          return true;
        }
        if (e > i + 1 && wordy(text_[i - 1]) &&
            listed(binding.before, text_.substr(i + 1, e - i - 1)) && !wordy(at(e))) {
          return true;
        }
        if (counted > 0 && unit_follows(i + 1, binding.units)) return true;
        // One to three figures, a space and exactly three more make a thousands group. "12 500" is
        // bound, "2024 500" is not, and "1 234 567" is bound at both spaces, each judged by its
        // own neighbours.
        return binding.thousands && counted >= 1 && counted <= 3 && !wordy(behind(f, 1)) &&
               digit(at(i + 1)) && digit(at(i + 2)) && digit(at(i + 3)) && !wordy(at(i + 4));
      };
      if (bound()) candidates.push_back({i, i + 1, binding.space});
    }
    // A space the main pass has already replaced keeps that replacement; a second edit on it would
    // break the rule that edits do not overlap.
    for (auto& candidate : candidates) {
      const bool overlaps = std::any_of(edits_.begin(), edits_.end(), [&](const RunEdit& e) {
        return candidate.start < e.end && candidate.end > e.start;
      });
      if (!overlaps) edits_.push_back(std::move(candidate));
    }
    by_start();
  }

  bool unit_follows(std::size_t at_offset, const std::vector<std::string>& units) const {
    for (const std::string& unit : units) {
      std::size_t cursor = at_offset;
      bool matches = true;
      for (std::size_t byte = 0; byte < unit.size() && matches; ++cursor) {
        matches = at(cursor) == support::utf8::next(unit, byte);
      }
      // With "m" as a unit, "5 m" fits but "5 mm" does not, unless "mm" is listed as well.
      if (matches && !letter(at(cursor))) return true;
    }
    return false;
  }

  void inverted_marks() {
    const std::size_t n = text_.size();
    std::vector<std::pair<std::size_t, std::string>> notes;
    std::size_t start = 0;
    bool own_question = false;
    bool own_exclamation = false;
    std::size_t i = 0;
    while (i < n) {
      const char32_t c = text_[i];
      if (in_address(i)) {
        ++i;
      } else if (c == U'\n') {
        start = i + 1;
        own_question = own_exclamation = false;
        ++i;
      } else if (c == U'¿' || c == U'¡') {
        (c == U'¿' ? own_question : own_exclamation) = true;
        ++i;
      } else if (c == U'?' || c == U'!') {
        std::size_t end = i;
        while (at(end) == U'?' || at(end) == U'!') ++end;
        std::size_t next = end;
        while (mark_closer(at(next))) ++next;
        // A mark with text straight after it does not end the sentence, so the search goes on with
        // the same start.
        if (next < n && !space(text_[next])) {
          i = end;
          continue;
        }
        std::string prefix;
        bool question = false;
        bool exclamation = false;
        // Read backwards, so that the opening marks mirror the closing ones: "?!" gives "¡¿". A
        // repeated mark counts once, and a kind already typed in the sentence is left out.
        for (std::size_t k = end; k-- > i;) {
          bool& seen = text_[k] == U'?' ? question : exclamation;
          if (seen) continue;
          seen = true;
          if (text_[k] == U'?' && !own_question) prefix += "¿";
          if (text_[k] == U'!' && !own_exclamation) prefix += "¡";
        }
        std::size_t first = start;
        // Quotation marks and brackets before the first word stay outside the inverted mark. An
        // object met first stops the search, and the sentence then gets no mark.
        while (first < i && !wordy(text_[first]) && text_[first] != runs::kObjectCharacter) {
          ++first;
        }
        if (!prefix.empty() && first < i && wordy(text_[first])) notes.emplace_back(first, prefix);
        start = next;
        own_question = own_exclamation = false;
        i = next;
      } else {
        if ((c == U'.' || c == U'…' || c == U':') && space(at(i + 1))) {
          start = i + 1;
          own_question = own_exclamation = false;
        }
        ++i;
      }
    }
    for (auto& [a, prefix] : notes) merge(a, prefix);
    by_start();
  }

  void merge(std::size_t a, const std::string& prefix) {
    for (RunEdit& edit : edits_) {
      // Two edits may not share a start, so the prefix joins the edit already there. Without one,
      // the letter is replaced by itself with the prefix: "Q" becomes "¿Q".
      if (edit.start == a) {
        edit.replacement = prefix + edit.replacement;
        return;
      }
      if (edit.start < a && a < edit.end) return;
    }
    std::string replacement = prefix;
    support::utf8::append(replacement, text_[a]);
    edits_.push_back({a, a + 1, std::move(replacement)});
  }

  void by_start() {
    std::stable_sort(edits_.begin(), edits_.end(),
                     [](const RunEdit& a, const RunEdit& b) { return a.start < b.start; });
  }

  std::u32string_view text_;
  // Held by reference, as are the two members below, which point into the same record; it has to
  // outlive the pass.
  const QuoteMarks& marks_;
  const languages::Language& rules_;
  const languages::Dashes& dashes_;
  std::vector<RunEdit> edits_;
  std::size_t taken_ = 0;
  bool typed_ = false;
  bool opens_line_ = false;
  bool double_open_ = false;
  bool single_open_ = false;
  std::optional<std::size_t> opened_;
  std::vector<std::pair<std::size_t, std::size_t>> addresses_;
};

}  // namespace

std::optional<QuoteMarks> quote_marks(std::string_view tag) {
  auto rules = languages::rules(tag);
  if (!rules || !rules->quotes) return std::nullopt;
  QuoteMarks marks;
  marks.double_ = rules->quotes->double_;
  marks.single = rules->quotes->single;
  marks.inside = rules->quotes->inside;
  marks.inverted = rules->invertedMarks;
  for (const auto& [mark, space] : rules->punctuation) {
    if (mark.empty()) continue;
    std::size_t end = 0;
    const char32_t c = support::utf8::next(mark, end);
    std::string one;
    support::utf8::append(one, c);
    // Encoding the first character again and comparing it with the whole tells whether the mark is
    // one character long. Longer marks are left out, as step() compares single characters.
    if (one == mark) marks.punctuation.emplace_back(c, space);
  }
  // Moved last, because the lines above still read from the rules.
  marks.rules = std::move(*rules);
  return marks;
}

std::vector<RunEdit> typeset(std::u32string_view characters, const QuoteMarks& marks) {
  return Pass(characters, marks).run();
}

}  // namespace kimbet::conversion::html
