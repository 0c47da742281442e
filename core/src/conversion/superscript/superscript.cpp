/*
 * Raises ordinal endings, abbreviations and number signs into Superscript nodes by the rule of a
 * language. apply() looks the rule up, and walk() goes through the block containers and joins
 * neighbouring inline nodes into runs. find() reads the characters of a run as one text and
 * answers with raises in offsets of that run. split() then counts through the same nodes in the
 * same order and cuts the text leaves. The offsets fit only while gathering and splitting agree on
 * the characters of each node, so both use gather().
 */
#include "conversion/superscript/superscript.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

#include "conversion/text/address.h"
#include "conversion/text/runs.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::superscript {
namespace {

using model::Kind;
using model::Node;
using text::address;
namespace unicode = support::unicode;

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) support::utf8::append(out, c);
  return out;
}

// Whether the word is one of the list's; each entry is read as it stands, so that no word
// is written out to be compared.
bool listed(const std::vector<std::string>& list, std::u32string_view word) {
  return std::any_of(list.begin(), list.end(), [word](const std::string& entry) {
    std::size_t byte = 0;
    std::size_t i = 0;
    for (; byte < entry.size() && i < word.size(); ++i) {
      if (support::utf8::next(entry, byte) != word[i]) return false;
    }
    // Both have to end together, so an entry "er" matches neither "e" nor "ers".
    return byte == entry.size() && i == word.size();
  });
}

bool is_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || unicode::is_alphabetic(c);
}

bool roman_letter(char32_t c) {
  return std::u32string_view(U"CDILMVX").find(c) != std::u32string_view::npos;
}

// Whether a run of Roman capitals is a numeral written the standard way, up to 3999; a lone
// C, D, L or M is a word (Ce, De, Le, Me).
bool well_formed(std::u32string_view numeral) {
  if (numeral == U"C" || numeral == U"D" || numeral == U"L" || numeral == U"M") return false;
  struct Symbol {
    std::u32string_view text;
    unsigned value;
  };
  // Must stay in falling order of value, because the numeral is written back by taking the largest
  // symbol that fits.
  static constexpr Symbol kSymbols[] = {
      {U"M", 1000}, {U"CM", 900}, {U"D", 500}, {U"CD", 400}, {U"C", 100}, {U"XC", 90}, {U"L", 50},
      {U"XL", 40},  {U"X", 10},   {U"IX", 9},  {U"V", 5},    {U"IV", 4},  {U"I", 1}};
  // Reading: M first, then the pairs before the single letters.
  static constexpr std::u32string_view kPairs[] = {U"CM", U"CD", U"XC", U"XL", U"IX", U"IV"};
  unsigned total = 0;
  for (std::size_t i = 0; i < numeral.size();) {
    const auto pair = numeral.substr(i, 2);
    const bool paired = pair.size() == 2 &&
                        std::find(std::begin(kPairs), std::end(kPairs), pair) != std::end(kPairs);
    const auto text = paired ? pair : numeral.substr(i, 1);
    for (const auto& symbol : kSymbols) {
      if (symbol.text == text) total += symbol.value;
    }
    i += text.size();
  }
  // Without this limit "MMMM" would be written back as itself and pass.
  if (total > 3999) return false;
  std::u32string written;
  for (const auto& symbol : kSymbols) {
    for (; total >= symbol.value; total -= symbol.value) written += symbol.text;
  }
  // Only the standard spelling survives the way back: "XIV" reads as 10 + 4 and is written "XIV"
  // again, while "IIX" reads as 1 + 9 and is written "X", so it is refused.
  return written == numeral;
}

// The raise of the word text[i, e) by the rule, if any.
std::optional<Raise> raise_word(std::u32string_view text, std::size_t i, std::size_t e,
                                const languages::Superscripts& rule) {
  const auto word = text.substr(i, e - i);
  // The first letter stays on the line and the rest is raised: a listed "Mme" at i = 0 gives 1..3
  // with "me".
  if (listed(rule.abbreviations, word)) return Raise{i + 1, e, utf8(word.substr(1))};
  std::size_t figures = 0;
  while (figures < word.size() && word[figures] >= U'0' && word[figures] <= U'9') ++figures;
  std::size_t romans = 0;
  while (romans < word.size() && roman_letter(word[romans])) ++romans;
  // A word cannot start with both figures and Roman capitals, so at least one count is 0 and the
  // larger is the numeral's length. "XIXe" splits into "XIX" and "e".
  const std::size_t length = std::max(figures, romans);
  const auto numeral = word.substr(0, length);
  const auto rest = word.substr(length);
  if (length == 0 || rest.empty() ||
      !std::all_of(rest.begin(), rest.end(), [](char32_t c) { return c >= U'a' && c <= U'z'; })) {
    return std::nullopt;
  }
  if (romans > figures && !well_formed(numeral)) return std::nullopt;
  // The endings in rule.first go only with 1 or I, so that list can raise "1er" but not "11er";
  // those in rule.second go only with the figure 2, not with II.
  if (listed(rule.suffixes, rest) ||
      ((numeral == U"1" || numeral == U"I") && listed(rule.first, rest)) ||
      (numeral == U"2" && listed(rule.second, rest))) {
    return Raise{i + length, e, utf8(rest)};
  }
  return std::nullopt;
}

// Inline containers do not end a run, so a word that is partly inside one is still read whole.
bool breaks_run(const Node& node) {
  return node.kind() == Kind::Html ||
         (node.is_container() && !model::is_inline_container(node.kind()));
}

// A run's characters, as every text pass reads them.
void gather(std::span<const Node> nodes, std::u32string& out) {
  text::gather_run(nodes, out, text::always);
}

// Cuts the nodes at the raises, the offset running on through containers.
std::vector<Node> split(std::vector<Node> nodes, std::span<const Raise> raises,
                        std::size_t& offset) {
  std::vector<Node> out;
  for (auto& node : nodes) {
    if (node.kind() == Kind::Text) {
      std::u32string chars;
      gather(std::span(&node, 1), chars);
      const std::size_t v = offset;
      offset += chars.size();
      std::size_t cut = 0;
      for (const auto& raise : raises) {
        // A raise is cut only in a leaf that holds all of it. With leaves "1e" and "r" (0..2 and
        // 2..3) a raise 1..3 fits neither and the text stays as it was; with "1" and "er" it fits
        // the second.
        if (raise.start < v || raise.end > offset) continue;
        if (raise.start - v > cut)
          out.push_back(
              Node::text(utf8(std::u32string_view(chars).substr(cut, raise.start - v - cut))));
        // The raise brings its own text, which can differ from the characters it replaces, as with
        // the number sign.
        out.push_back(Node::container(Kind::Superscript, {Node::text(raise.text)}));
        cut = raise.end - v;
      }
      if (cut == 0) {
        out.push_back(std::move(node));
      } else if (cut < chars.size()) {
        out.push_back(Node::text(utf8(std::u32string_view(chars).substr(cut))));
      }
    } else if (node.is_container() && node.kind() != Kind::Image) {
      node.children() = split(std::move(node.children()), raises, offset);
      out.push_back(std::move(node));
    } else {
      // Nothing in these nodes is raised, but their characters still count, or later raises would
      // be cut at the wrong place.
      std::u32string chars;
      gather(std::span(&node, 1), chars);
      offset += chars.size();
      out.push_back(std::move(node));
    }
  }
  return out;
}

// Raises in every run of the nodes, in place: a list is built anew only when one of its runs
// has a raise, as most have none.
void walk(std::vector<Node>& nodes, const languages::Superscripts& rule, std::u32string& chars) {
  struct Cut {
    std::size_t start;
    std::size_t end;
    std::vector<Raise> raises;
  };
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < nodes.size();) {
    Node& node = nodes[i];
    if (breaks_run(node)) {
      const auto kind = node.kind();
      if (node.is_container() && kind != Kind::CodeBlock && kind != Kind::HtmlBlock &&
          kind != Kind::MetadataBlock) {
        // The buffer can be shared with the recursion because each run clears it first and is done
        // with it before the next.
        walk(node.children(), rule, chars);
      }
      ++i;
      continue;
    }
    std::size_t k = i;
    while (k < nodes.size() && !breaks_run(nodes[k])) ++k;
    chars.clear();
    gather(std::span<const Node>(nodes.data() + i, k - i), chars);
    if (auto raises = find(chars, rule); !raises.empty()) cuts.push_back({i, k, std::move(raises)});
    i = k;
  }
  if (cuts.empty()) return;
  std::vector<Node> out;
  out.reserve(nodes.size() + 2 * cuts.size());
  std::size_t copied = 0;
  const auto keep = [&](std::size_t end) {
    for (; copied < end; ++copied) out.push_back(std::move(nodes[copied]));
  };
  for (const Cut& cut : cuts) {
    keep(cut.start);
    std::vector<Node> run(
        std::make_move_iterator(nodes.begin() + static_cast<std::ptrdiff_t>(cut.start)),
        std::make_move_iterator(nodes.begin() + static_cast<std::ptrdiff_t>(cut.end)));
    for (auto& part : split_run(std::move(run), cut.raises)) out.push_back(std::move(part));
    // The run's nodes have been moved out, so keep() must not take them again.
    copied = cut.end;
  }
  keep(nodes.size());
  nodes = std::move(out);
}

}  // namespace

void apply(std::vector<Node>& nodes, std::string_view tag) {
  const auto rules = languages::rules(tag);
  if (!rules || !rules->superscripts) return;
  std::u32string chars;  // a run's characters, reused by every run
  walk(nodes, *rules->superscripts, chars);
}

std::vector<Raise> find(std::u32string_view text, const languages::Superscripts& rule) {
  std::vector<Raise> out;
  const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : U'\0'; };
  for (std::size_t i = 0; i < text.size();) {
    if ((i > 0 && unicode::is_alphanumeric(text[i - 1])) || !unicode::is_alphanumeric(text[i])) {
      ++i;
      continue;
    }
    // Addresses are jumped whole, so that nothing inside them is raised.
    if (const auto length = address(text, i); length > 0) {
      i += length;
      continue;
    }
    // Has to come before the word scan: "º" counts as a letter in Unicode, so "nº" would be read
    // there as one word.
    if ((text[i] == U'n' || text[i] == U'N') &&
        (at(i + 1) == U'\u00BA' || at(i + 1) == U'\u00B0')) {
      if (at(i + 2) == U's') {
        // "nºs" is a plural only when the word ends there; a letter or figure after it leaves the
        // sign as typed.
        if (i + 3 < text.size() && unicode::is_alphanumeric(text[i + 3])) {
          i += 2;
          continue;
        }
        out.push_back({i + 1, i + 3, rule.numero + "s"});
        i += 3;
        continue;
      }
      // A figure, a space or the end may follow: "nº5" and "n° 5" are raised, "nºa" is not.
      if (i + 2 >= text.size() || !is_letter(text[i + 2]))
        out.push_back({i + 1, i + 2, rule.numero});
      i += 2;
      continue;
    }
    std::size_t e = i;
    while (e < text.size() && unicode::is_alphanumeric(text[e])) ++e;
    if (auto raise = raise_word(text, i, e, rule)) out.push_back(std::move(*raise));
    i = e;
  }
  return out;
}

std::u32string run_chars(std::span<const Node> run) {
  std::u32string out;
  gather(run, out);
  return out;
}

// The raises must be in rising order, as find() gives them, and count from the run's first
// character, since split() moves its cut only forward.
std::vector<Node> split_run(std::vector<Node> run, std::span<const Raise> raises) {
  std::size_t offset = 0;
  return split(std::move(run), raises, offset);
}

}  // namespace kimbet::conversion::superscript
