/*
 * Builds the XML by appending to one string the caller owns, with no tree in between. Document
 * text passes through a single escaping loop, which differs between character data and attribute
 * values only in what a line feed becomes. Runs are merged by looking back at the end of the
 * buffer, so the buffer itself is the only state. Element names and attribute texts go out
 * unescaped, and matching each opened element with its end is left to the caller.
 */
#include "conversion/hwpx_package/text.h"

#include <charconv>

namespace kimbet::conversion::hwpx_package {
namespace {

constexpr std::string_view kRunEnd = "</hp:t></hp:run>";

// Appends the escaped text; `line_feed` is what a line feed becomes.
void append_escaped(std::string_view text, std::string_view line_feed, std::string& out) {
  std::size_t run = 0;  // the start of the characters not yet written
  // Copies the untouched bytes before `at`, writes the replacement and restarts after the skipped
  // bytes. For "a<b" the call at 1 writes "a" and the reference, and "b" is left for the append
  // after the loop.
  auto flush = [&](std::size_t at, std::string_view instead, std::size_t skipped) {
    out.append(text.substr(run, at - run));
    out.append(instead);
    run = at + skipped;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    switch (c) {
      case '\t':
        flush(at, " ", 1);
        break;
      case '\n':
        flush(at, line_feed, 1);
        break;
      case '"':
        flush(at, "&quot;", 1);
        break;
      case '&':
        flush(at, "&amp;", 1);
        break;
      case '<':
        flush(at, "&lt;", 1);
        break;
      case '>':
        flush(at, "&gt;", 1);
        break;
      case 0xEF:  // U+FFFE and U+FFFF are EF BF BE and EF BF BF
        if (at + 2 < text.size() && text[at + 1] == '\xBF' &&
            (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
          flush(at, {}, 3);
          // The loop's own increment steps over the third byte. Other characters that begin with
          // EF, such as U+FFFD (EF BF BD), stay in the pending span.
          at += 2;
        }
        break;
      default:
        if (c < 0x20) flush(at, {}, 1);
        break;
    }
  }
  out.append(text.substr(run));
}

void append_number(std::int64_t number, std::string& out) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void start_tag(std::string& out, std::string_view name, std::initializer_list<Attr> attributes) {
  out += '<';
  out += name;
  for (const Attr& attribute : attributes) {
    out += ' ';
    out += attribute.name;
    out += "=\"";
    if (attribute.is_number) {
      append_number(attribute.number, out);
    } else {
      out += attribute.text;
    }
    out += '"';
  }
}

std::string run_opening(std::uint64_t char_id) {
  std::string opening = "<hp:run charPrIDRef=\"";
  append_number(static_cast<std::int64_t>(char_id), opening);
  opening += "\"><hp:t>";
  return opening;
}

}  // namespace

std::string escape_text(std::string_view text) {
  std::string out;
  append_escaped(text, "<hp:lineBreak/>", out);
  return out;
}

std::string escape_attribute(std::string_view text) {
  std::string out;
  append_escaped(text, " ", out);
  return out;
}

void push_text(std::string& out, std::uint64_t char_id, std::string_view text) {
  if (text.empty()) return;
  const std::string opening = run_opening(char_id);
  // Escaping turns every "<" of the text into a reference, so this match can only be real markup.
  // The opening compared below includes the closing quote of the id, which keeps 1 from matching
  // 12.
  const std::size_t last = out.rfind("<hp:run ");
  if (last != std::string::npos) {
    const std::string_view tail = std::string_view(out).substr(last);
    if (tail.starts_with(opening) && tail.size() >= kRunEnd.size() && tail.ends_with(kRunEnd) &&
        tail.find("<hp:ctrl>") == std::string_view::npos) {
      // Cuts off the end tags, adds the text inside the still open run and puts them back: "a"
      // then "b" with id 3 leave one run holding "ab".
      out.resize(out.size() - kRunEnd.size());
      append_escaped(text, "<hp:lineBreak/>", out);
      out += kRunEnd;
      return;
    }
  }
  out += opening;
  append_escaped(text, "<hp:lineBreak/>", out);
  out += kRunEnd;
}

void open(std::string& out, std::string_view name, std::initializer_list<Attr> attributes) {
  start_tag(out, name, attributes);
  out += '>';
}

void leaf(std::string& out, std::string_view name, std::initializer_list<Attr> attributes) {
  start_tag(out, name, attributes);
  out += "/>";
}

void close(std::string& out, std::string_view name) {
  out += "</";
  out += name;
  out += '>';
}

}  // namespace kimbet::conversion::hwpx_package
