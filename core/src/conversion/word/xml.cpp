/*
 * Builds XML by appending to one string, with a stack of the open elements' names. A start tag is
 * left without its ">" until content arrives, which lets `attribute` add to it and lets `close`
 * choose between "/>" and an end tag. Attribute values and text pass through `escape`; names and
 * `markup` go in as given.
 */
#include "conversion/word/xml.h"

#include <cassert>

#include "conversion/text/escape.h"

namespace kimbet::conversion::word {

void escape(std::string_view text, std::string& out) {
  std::size_t run = 0;  // the start of the characters not yet written
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t skipped = 0;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      skipped = 1;
    } else if (c == 0xEF && text.substr(at + 1, 1) == "\xBF" && at + 2 < text.size() &&
               (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
      skipped = 3;  // U+FFFE, U+FFFF
    }
    if (skipped == 0) {
      ++at;
      continue;
    }
    // For "a\x01b", "a" is written when the control character is met, `run` moves to 2, and "b"
    // follows after the loop.
    text::escape(text.substr(run, at - run), out);
    at += skipped;
    run = at;
  }
  text::escape(text.substr(run), out);
}

void Xml::end_start_tag() {
  if (!in_start_tag_) return;
  out_ += '>';
  in_start_tag_ = false;
}

Xml& Xml::open(std::string_view name, std::initializer_list<Attribute> attributes) {
  end_start_tag();
  out_ += '<';
  out_ += name;
  open_.emplace_back(name);
  in_start_tag_ = true;
  for (const Attribute& attribute : attributes) this->attribute(attribute);
  return *this;
}

Xml& Xml::attribute(const Attribute& attribute) {
  assert(in_start_tag_);
  out_ += ' ';
  out_ += attribute.name;
  out_ += "=\"";
  escape(attribute.value, out_);
  out_ += '"';
  return *this;
}

Xml& Xml::leaf(std::string_view name, std::initializer_list<Attribute> attributes) {
  return open(name, attributes).close();
}

Xml& Xml::text(std::string_view text) {
  // Even an empty text ends the start tag, so the element closes as "<a></a>" and not "<a/>".
  end_start_tag();
  escape(text, out_);
  return *this;
}

Xml& Xml::markup(std::string_view markup) {
  if (markup.empty()) return *this;
  end_start_tag();
  out_ += markup;
  return *this;
}

Xml& Xml::close() {
  assert(!open_.empty());
  if (in_start_tag_) {
    out_ += "/>";
    in_start_tag_ = false;
  } else {
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
  }
  open_.pop_back();
  return *this;
}

std::string Xml::finish() {
  while (!open_.empty()) close();
  // The text is moved out, so the writer is spent after this call.
  return std::move(out_);
}

}  // namespace kimbet::conversion::word
