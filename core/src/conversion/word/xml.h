#pragma once
// A small writer of XML text: elements opened and closed in order, attributes and text
// escaped, and the characters XML 1.0 cannot hold (C0 controls but tab, line feed and
// carriage return; U+FFFE, U+FFFF) left out, so that no text of a document can make a part
// unreadable.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::conversion::word {

struct Attribute {
  std::string_view name;
  std::string value;

  Attribute(std::string_view name, std::string_view value) : name(name), value(value) {}
  Attribute(std::string_view name, const char* value) : name(name), value(value) {}
  template <std::integral N>
  requires(!std::same_as<N, bool> && !std::same_as<N, char>)
      Attribute(std::string_view name, N value)
      : name(name), value(std::to_string(value)) {}
};

class Xml {
 public:
  // Starts an element; attributes may be added until its first child or text.
  Xml& open(std::string_view name, std::initializer_list<Attribute> attributes = {});
  Xml& attribute(const Attribute& attribute);
  // A childless element.
  Xml& leaf(std::string_view name, std::initializer_list<Attribute> attributes = {});
  // Escaped character data.
  Xml& text(std::string_view text);
  // Markup made by another writer, written as it stands (nothing at all when empty).
  Xml& markup(std::string_view markup);
  // Ends the innermost open element ("/>" when it has no content).
  Xml& close();
  // The text, every element closed.
  std::string finish();

  // The XML declaration every part begins with (version 1.0, UTF-8, standalone).
  static constexpr std::string_view kDeclaration =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

 private:
  void end_start_tag();

  std::string out_;
  std::vector<std::string> open_;
  bool in_start_tag_ = false;
};

// Appends `text` escaped for an attribute value or character data ("&", "<", ">" and the
// double quote as references), without the characters XML cannot hold.
void escape(std::string_view text, std::string& out);

}  // namespace kimbet::conversion::word
