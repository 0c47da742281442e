#pragma once
// OWPML text as it is written: escaped document text, text runs that merge with the run
// before them, and elements written straight into a growing buffer. The files carry no line
// breaks, so the document's own line feeds become line-break elements.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kimbet::conversion::hwpx_package {

// The text for character data: a tab becomes a space, a line feed "<hp:lineBreak/>", the
// double quote, "&", "<" and ">" their references; every other character below U+0020
// (carriage return included), U+FFFE and U+FFFF are left out, since XML cannot hold them;
// everything else, the apostrophe included, as it stands.
std::string escape_text(std::string_view text);

// The same for an attribute value, line feeds made spaces first.
std::string escape_attribute(std::string_view text);

// Appends a text run of the character property `char_id`, or extends the last run of `out`
// when that one is a plain text run of the same property (no control inside), so that
// adjacent text of one look shares one run. Empty text appends nothing.
void push_text(std::string& out, std::uint64_t char_id, std::string_view text);

// An attribute of an element the writer builds: a number, or a text written as given (a
// fixed word, or document text the caller escaped).
struct Attr {
  std::string_view name;
  std::string_view text;
  std::int64_t number = 0;
  bool is_number = false;

  Attr(std::string_view name, std::string_view text) : name(name), text(text) {}
  Attr(std::string_view name, const char* text) : name(name), text(text) {}
  Attr(std::string_view name, const std::string& text) : name(name), text(text) {}
  template <std::integral N>
  requires(!std::same_as<N, bool> && !std::same_as<N, char>) Attr(std::string_view name, N value)
      : name(name), number(static_cast<std::int64_t>(value)), is_number(true) {}
};

// "<name a="v" ...>", "<name a="v" .../>" and "</name>", appended to `out`.
void open(std::string& out, std::string_view name, std::initializer_list<Attr> attributes = {});
void leaf(std::string& out, std::string_view name, std::initializer_list<Attr> attributes = {});
void close(std::string& out, std::string_view name);

// The XML declaration every file of the package starts with, no line break after it.
inline constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

}  // namespace kimbet::conversion::hwpx_package
