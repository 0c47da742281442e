#pragma once
// The parts of an unpacked DOCX package that the import reads: the main document, its
// relationships (pictures and hyperlinks) and its numbering definitions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "conversion/word/unpack.h"
#include "error/result.h"

namespace kimbet::conversion::word {

// An XML part parsed with its white-space-only text kept where it is an element's only
// content (a run's lone space). A document type declaration is skipped and no entity it
// declares is expanded. Fails with "backend.failed" (subject "DOCX", detail the parser's
// text and the part's name).
Result<pugi::xml_document> parse_part(std::string& text, std::string_view name);

struct Link {
  std::string target;  // a part's name in the package, or the address of an external one
  bool external = false;
};

// How one level of a numbering definition counts.
struct NumberingLevel {
  std::string format;  // w:numFmt: "bullet", "decimal", ...
  std::uint64_t start = 1;
};

class Package {
 public:
  // The package of the entries: the main part found through the package relationships
  // (else "word/document.xml"), its relationships and the numbering part they name. Fails
  // with "backend.failed" (subject "DOCX") when there is no main part or a part read is not
  // XML.
  static Result<Package> open(Entries entries);

  // The main document's root element (w:document).
  pugi::xml_node document() const { return document_.document_element(); }
  // The target of the main part's relationship with that id.
  const Link* relationship(std::string_view id) const;
  // The bytes of the package part of that name.
  const std::string* part(std::string_view name) const;
  // The definition of `level` in the numbering instance `id`.
  std::optional<NumberingLevel> numbering(std::string_view id, std::uint64_t level) const;

 private:
  Entries entries_;
  std::string document_text_;  // the parsed document's own buffer
  pugi::xml_document document_;
  std::map<std::string, Link, std::less<>> relationships_;
  std::map<std::string, std::string, std::less<>> instances_;  // w:numId -> w:abstractNumId
  std::map<std::pair<std::string, std::uint64_t>, NumberingLevel> levels_;
};

// Whether a WordprocessingML on/off property is on: present, without a w:val that says
// "0", "false" or "off".
bool on(const pugi::xml_node& property);

}  // namespace kimbet::conversion::word
