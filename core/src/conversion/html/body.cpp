#include "conversion/html/body.h"

#include <algorithm>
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

constexpr std::string_view kDirAuto = " dir=\"auto\"";
constexpr std::string_view kDirRtl = " dir=\"rtl\"";
constexpr std::string_view kPre = "<pre>";
constexpr std::string_view kPreLtr = "<pre dir=\"ltr\">";
constexpr std::string_view kTable = "<table>";
constexpr std::string_view kTableRtl = "<table dir=\"rtl\">";
constexpr std::string_view kTableClose = "</table>";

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

// A text-block opening: where its direction mark goes (just after its name), the direction
// of its own text and whether it turns right to left.
struct Block {
  std::size_t mark_at;
  Direction direction = Direction::None;
  bool rtl = false;
};

// What the direction marks change in the rendered markup, found in its reading.
struct Marks {
  std::vector<Block> blocks;           // every text-block opening, in order
  std::vector<std::size_t> read;       // those whose direction the context weighs, by index
  std::vector<std::size_t> pre;        // where each "<pre>" starts
  std::vector<std::size_t> rtl_table;  // where each table that reads right to left opens
};

// The marks, read in one pass over the '<' of the markup and one over its tables.
Marks read_marks(std::string_view markup) {
  Marks marks;
  std::string text;    // a block's text, reused by every block
  bool closed = true;  // whether a ">" is still to come
  for (std::size_t at = markup.find('<'); at != std::string_view::npos;
       at = markup.find('<', at + 1)) {
    if (markup.compare(at, kPre.size(), kPre) == 0) {
      marks.pre.push_back(at);
      continue;
    }
    const auto name = text_block_at(markup, at + 1);
    if (name.empty()) continue;
    const std::size_t name_end = at + 1 + name.size();
    marks.blocks.push_back({name_end});
    if (!closed) continue;
    // Without a ">" here there is none further on either: later openings are not weighed.
    const std::size_t open_end = markup.find('>', name_end);
    if (open_end == std::string_view::npos) {
      closed = false;
      continue;
    }
    std::size_t text_end = open_end + 1;
    while ((text_end = markup.find('<', text_end)) != std::string_view::npos &&
           !boundary_at(markup, text_end)) {
      ++text_end;
    }
    if (text_end == std::string_view::npos) text_end = markup.size();
    without_tags(markup.substr(open_end + 1, text_end - open_end - 1), true, text);
    const Direction found = direction(text);
    if (name == "li" && found == Direction::None) continue;
    marks.blocks.back().direction = found;
    marks.read.push_back(marks.blocks.size() - 1);
  }
  // Neutral blocks take the direction of the text around them.
  Direction context = Direction::None;
  std::vector<std::size_t> held;
  for (const std::size_t index : marks.read) {
    Block& block = marks.blocks[index];
    if (block.direction != Direction::None) {
      if (context == Direction::None && block.direction == Direction::RightToLeft) {
        for (const std::size_t waiting : held) marks.blocks[waiting].rtl = true;
      }
      held.clear();
      context = block.direction;
    } else if (context == Direction::RightToLeft) {
      block.rtl = true;
    } else if (context == Direction::None) {
      held.push_back(index);
    }
  }
  // A table's text is read without its tags, so that a "<pre>" inside it reads the same
  // whichever way it opens.
  for (std::size_t at = markup.find(kTable); at != std::string_view::npos;) {
    const std::size_t inner = at + kTable.size();
    const std::size_t close = markup.find(kTableClose, inner);
    if (close == std::string_view::npos) break;
    without_tags(markup.substr(inner, close - inner), false, text);
    if (direction(text) == Direction::RightToLeft) marks.rtl_table.push_back(at);
    at = markup.find(kTable, close + kTableClose.size());
  }
  return marks;
}

// The markup with its marks, appended to `out`: dir="auto" or dir="rtl" in each text-block
// opening, <pre dir="ltr"> and <table dir="rtl">.
void append_marked(std::string_view markup, const Marks& marks, std::string& out) {
  out.reserve(out.size() + markup.size() + marks.blocks.size() * kDirAuto.size() +
              marks.pre.size() * (kPreLtr.size() - kPre.size()) +
              marks.rtl_table.size() * (kTableRtl.size() - kTable.size()));
  auto block = marks.blocks.begin();
  auto pre = marks.pre.begin();
  auto table = marks.rtl_table.begin();
  std::size_t copied = 0;
  for (;;) {
    constexpr std::size_t kNone = std::string_view::npos;
    const std::size_t next_block = block != marks.blocks.end() ? block->mark_at : kNone;
    const std::size_t next_pre = pre != marks.pre.end() ? *pre : kNone;
    const std::size_t next_table = table != marks.rtl_table.end() ? *table : kNone;
    const std::size_t at = std::min({next_block, next_pre, next_table});
    if (at == kNone) break;
    out.append(markup.substr(copied, at - copied));
    if (at == next_block) {
      out += block->rtl ? kDirRtl : kDirAuto;
      copied = at;
      ++block;
    } else if (at == next_pre) {
      out += kPreLtr;
      copied = at + kPre.size();
      ++pre;
    } else {
      out += kTableRtl;
      copied = at + kTable.size();
      ++table;
    }
  }
  out.append(markup.substr(copied));
}

}  // namespace

std::string mark_directions(std::string markup) {
  std::string out;
  append_marked(markup, read_marks(markup), out);
  return out;
}

void append_body(std::span<const model::Node> nodes, std::string& out) {
  const std::string markup = render(nodes);
  append_marked(markup, read_marks(markup), out);
}

std::string body(std::span<const model::Node> nodes) {
  std::string out;
  append_body(nodes, out);
  return out;
}

}  // namespace kimbet::conversion::html
