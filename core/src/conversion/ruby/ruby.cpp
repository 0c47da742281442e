/*
 * Finds ruby annotations in one left-to-right scan and rewrites a text around them. rubies() scans
 * a copy whose web addresses are masked character for character, so the positions it returns also
 * fit the unmasked text. plain() and ruby_nodes() decode the UTF-8 first, then walk the
 * annotations in order and copy the gaps between them from the unmasked characters. That works
 * only because the annotations come sorted and disjoint.
 */
#include "conversion/ruby/ruby.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "conversion/runs/run_edit.h"
#include "conversion/text/address.h"
#include "conversion/text/escape.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::ruby {
namespace {

using text::address;
using text::escape;

constexpr char32_t kFullBar = U'\uFF5C';
constexpr char32_t kOpen = U'\u300A';   // 《
constexpr char32_t kClose = U'\u300B';  // 》
constexpr std::size_t kBarBase = 20;
constexpr std::size_t kReading = 20;
constexpr std::size_t kBraced = 100;

bool is_bar(char32_t c) {
  return c == kFullBar || c == U'|';
}

// What a bar's base and a "《》" reading may not hold besides the marks themselves.
bool breaks_markup(char32_t c) {
  return c == U'\n' || c == runs::kObjectCharacter;
}

bool kanji(char32_t c) {
  // Besides ideographs the ranges take in marks such as 々 (U+3005), so 人々 is one base. U+30F6 ヶ
  // counts both here and in kana().
  return (c >= 0x2E80 && c <= 0x2E99) || (c >= 0x2E9B && c <= 0x2EF3) ||
         (c >= 0x2F00 && c <= 0x2FD5) || (c >= 0x3005 && c <= 0x3007) ||
         (c >= 0x3021 && c <= 0x3029) || (c >= 0x3038 && c <= 0x303B) || c == 0x30F6 ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAD9) || (c >= 0x20000 && c <= 0x323AF);
}

// Kana and the marks a kana reading takes (the long vowel mark, the middle dot), full and
// half width: a reading without a bar is read only when it is all kana, so that a title in
// "《》" after a kanji ("和《书名号》") stays a title.
bool kana(char32_t c) {
  return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) support::utf8::append(out, c);
  return out;
}

std::u32string characters(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) out.push_back(support::utf8::next(text, at));
  return out;
}

// The text with every web address that starts a word replaced by U+FFFC, so that no markup
// inside one is read.
std::u32string hide_addresses(std::u32string_view text) {
  std::u32string out(text);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length =
        i == 0 || !support::unicode::is_alphanumeric(text[i - 1]) ? address(text, i) : 0;
    if (length == 0) {
      ++i;
      continue;
    }
    // One mark per character keeps every index the same as in the original. breaks_markup()
    // refuses the mark, so no base or reading can reach into an address.
    for (std::size_t j = i; j < i + length; ++j) out[j] = runs::kObjectCharacter;
    i += length;
  }
  return out;
}

// The index of the "》" closing a reading that starts at `start`: at most 20 characters, not
// empty, none of the marks, a bar, a line feed or U+FFFC; none when there is no such one.
std::optional<std::size_t> reading_end(std::u32string_view text, std::size_t start) {
  // The bound is inclusive because k may stand on the closing mark: after 20 characters "》" is at
  // start + 20.
  for (std::size_t k = start; k < text.size() && k <= start + kReading; ++k) {
    if (text[k] == kClose) return k > start ? std::optional(k) : std::nullopt;
    if (text[k] == kOpen || is_bar(text[k]) || breaks_markup(text[k])) return std::nullopt;
  }
  return std::nullopt;
}

// The annotation of a bar at i that is not an escape: "｜base《reading》".
std::optional<Ruby> after_bar(std::u32string_view text, std::size_t i) {
  // For "｜親文字《ルビ》" with i = 0, p stops at 4 and reading_end() gives 7, which makes from 0, to 8
  // and base 1..4. The caller has already taken a bar right before "《" as an escape, so the base
  // is not empty.
  for (std::size_t p = i + 1; p < text.size() && p <= i + 1 + kBarBase; ++p) {
    if (text[p] == kOpen) {
      const auto k = reading_end(text, p + 1);
      if (!k) return std::nullopt;
      return Ruby{i, *k + 1, i + 1, p, {utf8(text.substr(p + 1, *k - p - 1))}};
    }
    if (is_bar(text[p]) || text[p] == kClose || breaks_markup(text[p])) return std::nullopt;
  }
  return std::nullopt;
}

// The annotation of a brace at i: "{base|reading}" or "{base|r1|r2|...}".
std::optional<Ruby> braced(std::u32string_view text, std::size_t i) {
  std::size_t c = i + 1;
  for (; c < text.size() && c <= i + 1 + kBraced; ++c) {
    if (text[c] == U'}') break;
    if (text[c] == U'{' || breaks_markup(text[c])) return std::nullopt;
  }
  // The loop also ends at the end of the text or past 100 characters, so c is checked before
  // text[c] is read.
  if (c >= text.size() || c > i + 1 + kBraced || text[c] != U'}') return std::nullopt;
  std::vector<std::u32string_view> pieces;
  const auto content = text.substr(i + 1, c - i - 1);
  for (std::size_t start = 0;;) {
    const auto bar = content.find(U'|', start);
    pieces.push_back(content.substr(start, bar == content.npos ? content.npos : bar - start));
    if (bar == content.npos) break;
    start = bar + 1;
  }
  const auto base = pieces.front();
  if (base.empty() || pieces.size() < 2) return std::nullopt;
  Ruby found{i, c + 1, i + 1, i + 1 + base.size(), {}};
  for (std::size_t r = 1; r < pieces.size(); ++r) {
    if (pieces[r].empty()) return std::nullopt;
    found.readings.push_back(utf8(pieces[r]));
  }
  // Mono ruby needs as many readings as base characters: "{親文字|おや|も|じ}" keeps three. With another
  // count, as in "{親文字|おや|もじ}", they join into one reading "おやもじ" over the whole base.
  if (found.readings.size() != base.size()) {
    std::string joined;
    for (const auto& reading : found.readings) joined += reading;
    found.readings = {std::move(joined)};
  }
  return found;
}

}  // namespace

std::vector<Ruby> rubies(std::u32string_view original) {
  const std::u32string text = hide_addresses(original);
  std::vector<Ruby> out;
  std::size_t taken = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::optional<Ruby> found;
    // The escape covers the bar alone, so the scan resumes on the "《" with taken equal to i. The
    // test i > taken below then fails and the mark stays plain text.
    if (is_bar(text[i]) && i + 1 < text.size() && text[i + 1] == kOpen) {
      found = Ruby{i, i + 1, i + 1, i + 1, {}};
    } else if (is_bar(text[i])) {
      found = after_bar(text, i);
    } else if (text[i] == U'{') {
      found = braced(text, i);
    } else if (text[i] == kOpen && i > taken && kanji(text[i - 1])) {
      const auto k = reading_end(text, i + 1);
      if (k && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           text.begin() + static_cast<std::ptrdiff_t>(*k), kana)) {
        // Walks back over the kanji but not past taken, so a base cannot reach into the annotation
        // before it. In "これは漢字《かんじ》" i is 5 and s goes back to 3, giving from 3, to 10 and base
        // 3..5.
        std::size_t s = i - 1;
        while (s > taken && kanji(text[s - 1])) --s;
        found = Ruby{s, *k + 1, s, i, {utf8(text.substr(i + 1, *k - i - 1))}};
      }
    }
    if (!found) {
      ++i;
      continue;
    }
    i = taken = found->to;
    out.push_back(std::move(*found));
  }
  return out;
}

std::string plain(std::string_view text) {
  const auto chars = characters(text);
  std::string out;
  std::size_t last = 0;
  for (const auto& ruby : rubies(chars)) {
    out += utf8(std::u32string_view(chars).substr(last, ruby.from - last));
    // An escape has an empty base and no readings, so it adds nothing here and its bar disappears.
    out += utf8(std::u32string_view(chars).substr(ruby.base_from, ruby.base_to - ruby.base_from));
    if (!ruby.readings.empty()) {
      out += "\uFF08";
      for (const auto& reading : ruby.readings) out += reading;
      out += "\uFF09";
    }
    last = ruby.to;
  }
  return out + utf8(std::u32string_view(chars).substr(last));
}

bool may_annotate(const model::Node& node) {
  if (node.kind() != model::Kind::Text) return false;
  const std::string& text = node.text();
  // Both notations need one of these marks, so a bar alone is not looked for. A "{" that opens no
  // annotation still passes.
  return text.find('{') != std::string::npos || text.find("\u300A") != std::string::npos;
}

std::vector<model::Node> ruby_nodes(model::Node node, Form form) {
  if (!may_annotate(node)) return {std::move(node)};
  const auto chars = characters(node.text());
  const auto found = rubies(chars);
  if (found.empty()) return {std::move(node)};
  if (form == Form::Plain) return {model::Node::text(plain(node.text()))};
  const std::u32string_view view(chars);
  std::vector<model::Node> out;
  const auto reading = [&](std::u32string_view base, const std::string& text) {
    out.push_back(model::Node::text(utf8(base)));
    std::string markup = "<rp>\uFF08</rp><rt>";
    // The reading goes into raw markup and has to be escaped; the base stays a Text leaf and is
    // put in unescaped.
    escape(text, markup);
    markup += "</rt><rp>\uFF09</rp>";
    out.push_back(model::Node::leaf(model::Kind::InlineHtml, std::move(markup)));
  };
  std::size_t last = 0;
  for (const auto& ruby : found) {
    if (last < ruby.from)
      out.push_back(model::Node::text(utf8(view.substr(last, ruby.from - last))));
    // Set before the skip below, so that an escaping bar is left out of the next gap.
    last = ruby.to;
    if (ruby.readings.empty()) continue;
    out.push_back(model::Node::leaf(model::Kind::InlineHtml, "<ruby>"));
    const auto base = view.substr(ruby.base_from, ruby.base_to - ruby.base_from);
    if (ruby.readings.size() == 1) {
      reading(base, ruby.readings.front());
    } else {
      // More than one reading means exactly one per base character, as braced() ensures, so the
      // index stays in range.
      for (std::size_t c = 0; c < base.size(); ++c) reading(base.substr(c, 1), ruby.readings[c]);
    }
    out.push_back(model::Node::leaf(model::Kind::InlineHtml, "</ruby>"));
  }
  if (last < view.size()) out.push_back(model::Node::text(utf8(view.substr(last))));
  return out;
}

}  // namespace kimbet::conversion::ruby
