#include "conversion/html/body.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/html/render.h"
#include "conversion/text/escape.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::conversion::html {
namespace {

using text::Direction;
using text::direction;

constexpr std::string_view kAuto = "auto";
constexpr std::string_view kDirAuto = " dir=\"auto\"";

// The text blocks that take a direction mark.
constexpr std::array<std::string_view, 10> kTextBlocks = {"p",  "h1", "h2", "h3", "h4",
                                                          "h5", "h6", "li", "td", "th"};
// The elements whose opening or closing tag ends a block's own text.
constexpr std::array<std::string_view, 19> kBoundaries = {
    "p",  "h1", "h2", "h3",    "h4",    "h5",    "h6",         "li",  "td", "th",
    "tr", "ul", "ol", "table", "thead", "tbody", "blockquote", "pre", "div"};
// The first letters of those names.
constexpr std::string_view kBoundaryInitials = "phltuobd";

bool word_character_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
  }
  const std::size_t length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (at + length > text.size()) return false;
  const char32_t code = support::utf8::next(text, at);
  const auto category = support::unicode::category(code);
  return support::unicode::is_alphanumeric(code) || category == support::unicode::Category::Mn ||
         category == support::unicode::Category::Pc;
}

bool reference_character(char c) {
  return c == '#' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The text-block name opening at `at` (just after "<") when the character after it is a
// space or ">", else empty.
std::string_view text_block_at(std::string_view markup, std::size_t at) {
  // Most tags name no text block: their first letter settles it.
  if (at >= markup.size()) return {};
  const char first = markup[at];
  if (first != 'p' && first != 'h' && first != 'l' && first != 't') return {};
  for (auto name : kTextBlocks) {
    if (markup.compare(at, name.size(), name) != 0) continue;
    const std::size_t after = at + name.size();
    if (after < markup.size() && (markup[after] == ' ' || markup[after] == '>')) return name;
  }
  return {};
}

// Whether an opening or closing block tag followed by a word boundary starts at `at` (a "<").
bool boundary_at(std::string_view markup, std::size_t at) {
  std::size_t name = at + 1;
  if (name < markup.size() && markup[name] == '/') ++name;
  if (name >= markup.size() || kBoundaryInitials.find(markup[name]) == std::string_view::npos) {
    return false;
  }
  for (auto candidate : kBoundaries) {
    if (markup.compare(name, candidate.size(), candidate) != 0) continue;
    if (!word_character_at(markup, name + candidate.size())) return true;
  }
  return false;
}

// The text with every tag deleted, and character references too when asked, into `out`; a
// "<" that no ">" closes stays as text.
void without_tags(std::string_view text, bool references, std::string& out) {
  out.clear();
  std::size_t next_close = 0;  // the next ">" at or after the scan, or npos when none is left
  std::size_t kept = 0;        // where the text not yet copied starts
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    std::size_t skip_to = i;  // past the tag or reference at i, if any
    if (c == '<') {
      if (next_close != std::string_view::npos && next_close <= i) next_close = text.find('>', i);
      if (next_close != std::string_view::npos) skip_to = next_close + 1;
    } else if (c == '&' && references) {
      std::size_t end = i + 1;
      while (end < text.size() && reference_character(text[end])) ++end;
      if (end > i + 1 && end < text.size() && text[end] == ';') skip_to = end + 1;
    }
    if (skip_to == i) {
      ++i;
      continue;
    }
    out.append(text.substr(kept, i - kept));
    i = kept = skip_to;
  }
  out.append(text.substr(kept));
}

struct Record {
  std::size_t auto_at;  // the word "auto" of the mark
  Direction direction;
  bool rtl = false;
};

// Step 2: every text-block opening gains dir="auto".
std::string mark(std::string_view markup) {
  std::string out;
  out.reserve(markup.size() + markup.size() / 8);
  std::size_t copied = 0;
  for (std::size_t at = markup.find('<'); at != std::string_view::npos;
       at = markup.find('<', at + 1)) {
    const auto name = text_block_at(markup, at + 1);
    if (name.empty()) continue;
    const std::size_t end = at + 1 + name.size();
    out.append(markup.substr(copied, end - copied));
    out += kDirAuto;
    copied = end;
  }
  out.append(markup.substr(copied));
  return out;
}

// Step 3: neutral blocks take the direction of the text around them.
std::string neutral_blocks(std::string markup) {
  std::vector<Record> records;
  std::string text;  // a block's text, reused by every block
  const std::string_view view(markup);
  for (std::size_t at = view.find('<'); at != std::string_view::npos; at = view.find('<', at + 1)) {
    const auto name = text_block_at(view, at + 1);
    if (name.empty()) continue;
    const std::size_t mark_end = at + 1 + name.size() + kDirAuto.size();
    if (view.compare(at + 1 + name.size(), kDirAuto.size(), kDirAuto) != 0) continue;
    // Without a ">" here there is none further on either: every later opening is passed over.
    const std::size_t open_end = view.find('>', mark_end);
    if (open_end == std::string_view::npos) break;
    std::size_t text_end = open_end + 1;
    while ((text_end = view.find('<', text_end)) != std::string_view::npos &&
           !boundary_at(view, text_end)) {
      ++text_end;
    }
    if (text_end == std::string_view::npos) text_end = view.size();
    without_tags(view.substr(open_end + 1, text_end - open_end - 1), true, text);
    const Direction found = direction(text);
    if (name == "li" && found == Direction::None) continue;
    records.push_back({mark_end - 1 - kAuto.size(), found});
  }

  Direction context = Direction::None;
  std::vector<Record*> held;
  for (auto& record : records) {
    if (record.direction != Direction::None) {
      if (context == Direction::None && record.direction == Direction::RightToLeft) {
        for (auto* waiting : held) waiting->rtl = true;
      }
      held.clear();
      context = record.direction;
    } else if (context == Direction::RightToLeft) {
      record.rtl = true;
    } else if (context == Direction::None) {
      held.push_back(&record);
    }
  }

  std::string out;
  out.reserve(markup.size());
  std::size_t copied = 0;
  for (const auto& record : records) {
    if (!record.rtl) continue;
    out.append(view.substr(copied, record.auto_at - copied));
    out += "rtl";
    copied = record.auto_at + kAuto.size();
  }
  if (copied == 0) return markup;
  out.append(view.substr(copied));
  return out;
}

// Steps 4 and 5, appended to `out`: "<pre>" opens <pre dir="ltr">, and a table whose text
// reads right to left opens <table dir="rtl">.
void append_pre_and_tables(std::string_view markup, std::string& out) {
  constexpr std::string_view kPre = "<pre>";
  constexpr std::string_view kOpen = "<table>";
  constexpr std::string_view kClose = "</table>";
  // The tables that read right to left, by where they open. A table's text is read without
  // its tags, so that a "<pre>" inside it reads the same whichever way it opens.
  std::vector<std::size_t> right_to_left;
  std::string text;
  for (std::size_t at = markup.find(kOpen); at != std::string_view::npos;) {
    const std::size_t inner = at + kOpen.size();
    const std::size_t close = markup.find(kClose, inner);
    if (close == std::string_view::npos) break;
    without_tags(markup.substr(inner, close - inner), false, text);
    if (direction(text) == Direction::RightToLeft) right_to_left.push_back(at);
    at = markup.find(kOpen, close + kClose.size());
  }
  out.reserve(out.size() + markup.size() + markup.size() / 16 + 64);
  auto table = right_to_left.begin();
  std::size_t copied = 0;
  for (std::size_t at = markup.find('<'); at != std::string_view::npos;
       at = markup.find('<', at + 1)) {
    if (markup.compare(at, kPre.size(), kPre) == 0) {
      out.append(markup.substr(copied, at - copied));
      out += "<pre dir=\"ltr\">";
      copied = at + kPre.size();
    } else if (table != right_to_left.end() && *table == at) {
      out.append(markup.substr(copied, at - copied));
      out += "<table dir=\"rtl\">";
      copied = at + kOpen.size();
      ++table;
    }
  }
  out.append(markup.substr(copied));
}

}  // namespace

std::string mark_directions(std::string markup) {
  std::string out;
  append_pre_and_tables(neutral_blocks(mark(markup)), out);
  return out;
}

void append_body(std::span<const model::Node> nodes, std::string& out) {
  append_pre_and_tables(neutral_blocks(mark(render(nodes))), out);
}

std::string body(std::span<const model::Node> nodes) {
  std::string out;
  append_body(nodes, out);
  return out;
}

}  // namespace kimbet::conversion::html
