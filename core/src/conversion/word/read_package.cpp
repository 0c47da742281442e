/*
 * Turns the unpacked entries of a DOCX package into the lookups the import asks for. Package::open
 * works in a fixed order: the package relationships name the main part, that part's name leads to
 * its own relationships, and those name the numbering part. Parsing happens inside each entry's
 * own string, so an entry must outlive any document parsed from it. Only the main document stays
 * parsed; relationships and numbering are copied into maps that relationship() and numbering()
 * search afterwards.
 */
#include "conversion/word/read_package.h"

#include <charconv>
#include <vector>

#include "conversion/word/word.h"

namespace kimbet::conversion::word {
namespace {

constexpr std::string_view kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kNumbering =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";

// The folder of a part's name, with its closing "/" ("word/" for "word/document.xml").
std::string_view folder_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

// The name of the part `target` names from a part in `folder`: an absolute target from the
// package's root, a relative one from the folder, "." and ".." segments resolved.
std::string part_name(std::string_view folder, std::string_view target) {
  // Owns the characters the segment views below point into, so it must outlive them.
  const std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                                     : std::string(folder) + std::string(target);
  std::vector<std::string_view> segments;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    // A step above the root is ignored. Folder "word/" with target "../media/a.png" pushes "word",
    // pops it again and ends as "media/a.png".
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const std::string_view segment : segments) {
    if (!out.empty()) out += '/';
    out += segment;
  }
  return out;
}

// The relationships part of `part`: "word/_rels/document.xml.rels" for "word/document.xml".
std::string relationships_of(std::string_view part) {
  const std::string_view folder = folder_of(part);
  return std::string(folder) + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
}

// The whole text must be digits that fit 64 bits: "7" gives 7, while "", "7a", "-1" and an
// overflowing number give `otherwise`.
std::uint64_t number(const char* text, std::uint64_t otherwise) {
  const std::string_view digits(text);
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return failure == std::errc() && end == digits.data() + digits.size() ? value : otherwise;
}

}  // namespace

// The parser may overwrite `text`, and the document's nodes point into it, so the caller keeps the
// string alive and unchanged while the document is in use.
Result<pugi::xml_document> parse_part(std::string& text, std::string_view name) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer_inplace(
      text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
      pugi::encoding_auto);
  if (!parsed) return failed(std::string(parsed.description()) + " (" + std::string(name) + ")");
  return document;
}

bool on(const pugi::xml_node& property) {
  if (!property) return false;
  const std::string_view value = property.attribute("w:val").as_string("true");
  return value != "0" && value != "false" && value != "off";
}

Result<Package> Package::open(Entries entries) {
  Package package;
  package.entries_ = std::move(entries);

  // The main part: the package relationship of the office document type.
  std::string main = "word/document.xml";
  // A package without this part keeps the default name; one whose part does not parse fails.
  if (const auto found = package.entries_.find("_rels/.rels"); found != package.entries_.end()) {
    const pugi::xml_document rels = KIMBET_TRY(parse_part(found->second, found->first));
    for (const pugi::xml_node rel : rels.document_element().children("Relationship")) {
      if (rel.attribute("Type").as_string() == kOfficeDocument) {
        main = part_name("", rel.attribute("Target").as_string());
        break;
      }
    }
  }
  const auto document = package.entries_.find(main);
  if (document == package.entries_.end())
    return failed("the package holds no main document (" + main + ")");
  // Parsed in place: the map's entries stay where they are when the package moves.
  package.document_ = KIMBET_TRY(parse_part(document->second, document->first));

  std::string numbering;
  if (const auto found = package.entries_.find(relationships_of(main));
      found != package.entries_.end()) {
    const pugi::xml_document rels = KIMBET_TRY(parse_part(found->second, found->first));
    for (const pugi::xml_node rel : rels.document_element().children("Relationship")) {
      const std::string_view target = rel.attribute("Target").as_string();
      const bool external = std::string_view(rel.attribute("TargetMode").as_string()) == "External";
      Link relationship{external ? std::string(target) : part_name(folder_of(main), target),
                        external};
      // Copied before the relationship is moved into the map. The last matching relationship
      // decides the numbering part, whereas a repeated Id keeps its first entry.
      if (!external && rel.attribute("Type").as_string() == kNumbering)
        numbering = relationship.target;
      package.relationships_.emplace(rel.attribute("Id").as_string(), std::move(relationship));
    }
  }

  // Numbering is optional: with no such entry both maps stay empty and numbering() finds nothing.
  if (const auto found = package.entries_.find(numbering); found != package.entries_.end()) {
    const pugi::xml_document definitions = KIMBET_TRY(parse_part(found->second, found->first));
    const pugi::xml_node root = definitions.document_element();
    for (const pugi::xml_node abstract : root.children("w:abstractNum")) {
      const std::string id = abstract.attribute("w:abstractNumId").as_string();
      for (const pugi::xml_node level : abstract.children("w:lvl")) {
        // Copies the format out of the parse buffer, which is cleared below. A missing or
        // malformed start counts as 1, a missing or malformed level as 0.
        NumberingLevel counting{level.child("w:numFmt").attribute("w:val").as_string(),
                                number(level.child("w:start").attribute("w:val").as_string(), 1)};
        package.levels_.emplace(std::pair{id, number(level.attribute("w:ilvl").as_string(), 0)},
                                std::move(counting));
      }
    }
    for (const pugi::xml_node instance : root.children("w:num")) {
      package.instances_.emplace(instance.attribute("w:numId").as_string(),
                                 instance.child("w:abstractNumId").attribute("w:val").as_string());
    }
    // Parsing has overwritten these bytes and all that is needed is copied. `definitions` still
    // points into the buffer, so it must not be read from here on.
    found->second.clear();
  }
  return package;
}

const Link* Package::relationship(std::string_view id) const {
  const auto found = relationships_.find(id);
  return found == relationships_.end() ? nullptr : &found->second;
}

// Null when there is no such entry. Parts that open() parsed need not hold their original bytes
// any more.
const std::string* Package::part(std::string_view name) const {
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

// Two steps: if instance "3" maps to abstract definition "1", level 0 is looked up under {"1", 0}.
// A miss in either map gives nullopt.
std::optional<NumberingLevel> Package::numbering(std::string_view id, std::uint64_t level) const {
  const auto instance = instances_.find(id);
  if (instance == instances_.end()) return std::nullopt;
  const auto found = levels_.find({instance->second, level});
  if (found == levels_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kimbet::conversion::word
