/*
 * Decides whether a selector matches an element, and finds the elements it matches. each_match
 * narrows the tree to the smallest bucket that the last compound allows and puts each candidate
 * through matches, which tests that compound first and then walks to parents or earlier siblings
 * for the compounds to its left. The pending steps sit on a stack, and each failure says how far
 * it reaches, so that a frame knows whether another candidate can help. A :not() calls matches
 * again on the same element.
 */
#include "publish/css/match.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "publish/css/chars.h"

namespace kimbet::publish::css {
namespace {

// How one step of a match ended, as a browser's matcher tells it: a failure here may be
// mended by another candidate, by no earlier sibling, or by nothing further up at all.
enum class Outcome : std::uint8_t { Matches, FailsLocally, FailsAllSiblings, FailsCompletely };

// Folds ASCII letters only; other bytes have to be equal.
bool same(std::string_view a, std::string_view b, bool caseless) {
  if (!caseless) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return chars::lower(x) == chars::lower(y);
         });
}

bool attribute_matches(const Simple& simple, const dom::Element& element) {
  // Only the first attribute of that name is looked at, its name compared without regard to case.
  const auto found =
      std::find_if(element.attrs.begin(), element.attrs.end(),
                   [&](const dom::Attr& attr) { return same(attr.name, simple.name, true); });
  if (found == element.attrs.end()) return false;
  const std::string_view value = found->value;
  const std::string_view wanted = simple.value;
  const bool caseless = simple.caseless;
  switch (simple.op) {
    case AttrOp::Exists:
      return true;
    case AttrOp::Equals:
      return same(value, wanted, caseless);
    case AttrOp::Prefix:
      // An empty wanted text would be a prefix of every value, but here it matches nothing; the
      // suffix, contains and word tests hold to the same rule.
      return !wanted.empty() && value.size() >= wanted.size() &&
             same(value.substr(0, wanted.size()), wanted, caseless);
    case AttrOp::Suffix:
      return !wanted.empty() && value.size() >= wanted.size() &&
             same(value.substr(value.size() - wanted.size()), wanted, caseless);
    case AttrOp::Contains:
      if (wanted.empty() || value.size() < wanted.size()) return false;
      for (std::size_t at = 0; at + wanted.size() <= value.size(); ++at) {
        if (same(value.substr(at, wanted.size()), wanted, caseless)) return true;
      }
      return false;
    case AttrOp::Word: {
      // A wanted text with a space in it could never equal a single word, so the value is not
      // split at all.
      if (wanted.empty() || std::any_of(wanted.begin(), wanted.end(), chars::is_space))
        return false;
      std::size_t at = 0;
      while (at < value.size()) {
        while (at < value.size() && chars::is_space(value[at])) ++at;
        const std::size_t start = at;
        while (at < value.size() && !chars::is_space(value[at])) ++at;
        if (at > start && same(value.substr(start, at - start), wanted, caseless)) return true;
      }
      return false;
    }
    case AttrOp::Dash:
      // With "en" wanted, "en" and "en-GB" match; "english" does not, as its third character is no
      // hyphen.
      return same(value, wanted, caseless) ||
             (value.size() > wanted.size() && value[wanted.size()] == '-' &&
              same(value.substr(0, wanted.size()), wanted, caseless));
  }
  return false;
}

bool simple_matches(const Simple& simple, const Index& index, std::uint32_t number) {
  const Entry& entry = index.entries()[number];
  const dom::Element& element = *entry.element;
  using Kind = Simple::Kind;
  switch (simple.kind) {
    case Kind::Type:
      // value is the folded name and name the one written, so the selector DIV matches elements
      // named div or DIV, while div matches only div.
      return element.name == simple.value || element.name == simple.name;
    case Kind::Id:
      return entry.id == simple.name;
    case Kind::Class: {
      const auto classes = index.classes(entry);
      return std::find(classes.begin(), classes.end(), simple.name) != classes.end();
    }
    case Kind::Attribute:
      return attribute_matches(simple, element);
    case Kind::Not:
      return std::none_of(simple.list.begin(), simple.list.end(),
                          [&](const Complex& inner) { return matches(inner, index, number); });
    case Kind::NthChild:
      return simple.nth.matches(entry.position);
    case Kind::NthLastChild:
      // Counted from the end: the last of 5 siblings has position 5 and gives 5 - 5 + 1 = 1.
      return simple.nth.matches(std::int64_t{entry.siblings} - entry.position + 1);
    case Kind::NthOfType:
      return simple.nth.matches(entry.type_position);
    case Kind::NthLastOfType:
      return simple.nth.matches(std::int64_t{entry.type_siblings} - entry.type_position + 1);
    case Kind::Root:
      return entry.parent == kNone;
    case Kind::Empty:
      return entry.empty;
    case Kind::Link:
      return (element.name == "a" || element.name == "area") && element.attr("href").has_value();
  }
  return false;
}

bool compound_matches(const Compound& compound, const Index& index, std::uint32_t number) {
  // A lone "*" leaves a compound without simples, and all_of over nothing is true, so it matches
  // every element.
  return std::all_of(compound.simples.begin(), compound.simples.end(),
                     [&](const Simple& simple) { return simple_matches(simple, index, number); });
}

bool upward(Combinator combinator) {
  return combinator == Combinator::Descendant || combinator == Combinator::Child;
}

// The elements worth trying for the compound: those with its id, its rarest class or its
// name; none when it names neither (then every element is worth trying).
std::optional<std::span<const std::uint32_t>> candidates(const Compound& compound,
                                                         const Index& index) {
  std::optional<std::span<const std::uint32_t>> best;
  auto offer = [&](std::span<const std::uint32_t> bucket) {
    // An empty bucket is still an answer: an id no element has makes the best choice empty, and
    // nothing is tried.
    if (!best || bucket.size() < best->size()) best = bucket;
  };
  for (const Simple& simple : compound.simples) {
    if (simple.kind == Simple::Kind::Id) offer(index.with_id(simple.name));
    if (simple.kind == Simple::Kind::Class) offer(index.with_class(simple.name));
    // The bucket is keyed by exact name, and a type written with capitals can match two spellings,
    // so it is left out here and other simples or the full scan must serve.
    if (simple.kind == Simple::Kind::Type && simple.name == simple.value) {
      offer(index.with_name(simple.name));
    }
  }
  return best;
}

}  // namespace

bool matches(const Complex& selector, const Index& index, std::uint32_t element) {
  const std::vector<Entry>& entries = index.entries();
  // Needs at least one compound, or the subtraction would wrap around.
  const std::size_t last = selector.compounds.size() - 1;
  // Step k tries the compound k places from the right on a candidate; it was reached
  // through the combinator just right of that compound.
  struct Frame {
    std::size_t step;
    std::uint32_t candidate;
  };
  std::vector<Frame> stack;
  // For "a > b c", step 1 tries b through combinators[1], the descendant one, and step 2 tries a
  // through combinators[0], the child one.
  auto combinator = [&](std::size_t step) { return selector.combinators[last - step]; };
  // Tests one compound on one element. It answers with an outcome when that settles the matter;
  // otherwise it pushes a frame for the next compound to the left and returns none.
  auto enter = [&](std::size_t step, std::uint32_t number) -> std::optional<Outcome> {
    if (!compound_matches(selector.compounds[last - step], index, number)) {
      return Outcome::FailsLocally;
    }
    if (step == last) return Outcome::Matches;
    const bool up = upward(combinator(step + 1));
    const std::uint32_t first = up ? entries[number].parent : entries[number].previous;
    // Running out of parents cannot be mended from any ancestor, while running out of siblings may
    // still be mended by one.
    if (first == kNone) return up ? Outcome::FailsCompletely : Outcome::FailsAllSiblings;
    stack.push_back({step + 1, first});
    return std::nullopt;
  };

  std::optional<Outcome> result = enter(0, element);
  while (!result) {
    // A copy, because enter() may push and move the stack's storage.
    const Frame top = stack.back();
    std::optional<Outcome> outcome = enter(top.step, top.candidate);
    // Settles frames from the top while their outcome is decided; stops at a frame that
    // moves on to its next candidate.
    while (outcome) {
      Frame& frame = stack.back();
      std::optional<Outcome> decided;
      switch (combinator(frame.step)) {
        case Combinator::Descendant:
          // A local or sibling failure is mended by going one parent up. For ".x > p em", when the
          // nearest p does not sit directly in .x, the child frame reports FailsAllSiblings and
          // this frame tries the ancestors above that p.
          if (*outcome == Outcome::Matches || *outcome == Outcome::FailsCompletely) {
            decided = outcome;
          } else if ((frame.candidate = entries[frame.candidate].parent) == kNone) {
            decided = Outcome::FailsCompletely;
          }
          break;
        case Combinator::Child:
          // The one parent has been tried and all siblings share it, so a plain failure is widened
          // to all of them.
          decided = *outcome == Outcome::Matches || *outcome == Outcome::FailsCompletely
                        ? *outcome
                        : Outcome::FailsAllSiblings;
          break;
        case Combinator::Adjacent:
          // There is just one candidate, so its outcome passes on unchanged; a local failure lets
          // a sibling frame below move on.
          decided = outcome;
          break;
        case Combinator::Sibling:
          // Only a local failure is worth an earlier sibling; the wider ones would hold for that
          // sibling as well.
          if (*outcome != Outcome::FailsLocally) {
            decided = outcome;
          } else if ((frame.candidate = entries[frame.candidate].previous) == kNone) {
            decided = Outcome::FailsAllSiblings;
          }
          break;
      }
      if (!decided) break;
      stack.pop_back();
      if (stack.empty()) {
        result = decided;
        break;
      }
      // The settled outcome becomes that of the candidate in the frame below, which judges it by
      // its own combinator.
      outcome = decided;
    }
  }
  return *result == Outcome::Matches;
}

void each_match(const Complex& selector, const Index& index,
                const std::function<bool(std::uint32_t)>& visit) {
  // The buckets only narrow the search by the last compound; every candidate still goes through
  // the full match.
  const auto some = candidates(selector.compounds.back(), index);
  if (some) {
    for (const std::uint32_t number : *some) {
      if (matches(selector, index, number) && !visit(number)) return;
    }
    return;
  }
  const auto count = static_cast<std::uint32_t>(index.entries().size());
  for (std::uint32_t number = 0; number < count; ++number) {
    if (matches(selector, index, number) && !visit(number)) return;
  }
}

bool any_match(const Complex& selector, const Index& index) {
  bool found = false;
  each_match(selector, index, [&](std::uint32_t) {
    found = true;
    // Answering false ends the walk at the first match.
    return false;
  });
  return found;
}

}  // namespace kimbet::publish::css
