// The package: the body written, then every part the document refers to, in one archive.

#include <algorithm>

#include "conversion/archive/archive.h"
#include "conversion/word/body.h"
#include "conversion/word/namespaces.h"
#include "conversion/word/page_numbers.h"
#include "conversion/word/styles.h"
#include "conversion/word/xml.h"

namespace kimbet::conversion::word {
namespace {

// The namespace of the .rels files themselves; the types of most relationships inside them come
// from kRelationshipsNamespace instead.
constexpr std::string_view kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// A prefix ending in a dot: "styles+xml" appended to it gives the content type of the styles part.
constexpr std::string_view kMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Reads *look.date without a check, so the caller must have seen that the look has a date.
// Direction is set only for a right-to-left look; otherwise it is left to the section.
Paragraph date_line(const templates::Look& look) {
  Paragraph out;
  if (look.rtl) out.bidi = true;
  out.jc = justification(look.date_align);
  out.content = run({.italic = look.date_italic}, {}, {}, text_content(*look.date));
  return out;
}

// Right after the title, or first when there is none.
void insert_date_line(const templates::Look& look, std::vector<Block>& body) {
  // get_if gives null for a Table, so tables are passed over, and the first paragraph styled
  // "Title" is taken.
  const auto title = std::find_if(body.begin(), body.end(), [](const Block& block) {
    const auto* paragraph = std::get_if<Paragraph>(&block);
    return paragraph && paragraph->style == "Title";
  });
  body.insert(title == body.end() ? body.begin() : title + 1, date_line(look));
}

// "header1.xml", "footer2.xml": the parts numbered in order, whatever their kind.
std::string page_part_name(const PagePart& page, std::size_t index) {
  // The index counts from 0 and the name from 1. The content types, the relationships and the
  // archive entries each build the name here from the same page and index, which keeps them in
  // agreement.
  return (page.header ? "header" : "footer") + std::to_string(index + 1) + ".xml";
}

// The namespace prefixes are declared once on the root, so the markup of paragraphs, tables and
// pictures can use w, r, wp, a and pic without declaring them again.
std::string document_part(const std::vector<Block>& body, const std::string& section) {
  Xml xml;
  xml.markup(Xml::kDeclaration)
      .open("w:document", {{"xmlns:w", kWordNamespace},
                           {"xmlns:r", kRelationshipsNamespace},
                           {"xmlns:wp", kDrawingNamespace},
                           {"xmlns:a", kDrawingMainNamespace},
                           {"xmlns:pic", kPictureNamespace}})
      .open("w:body");
  for (const Block& block : body) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
      xml.markup(paragraph->xml());
    } else {
      xml.markup(std::get<Table>(block).xml);
    }
  }
  // The section's properties go last, since the schema places them after the blocks of the body.
  xml.markup(section);
  return xml.finish();
}

// The schema wants the w:abstractNum elements before the first w:num, hence two passes: the
// definitions of headings and lists, then the instances that point at them.
std::string numbering_part(const templates::Look& look, const Parts& parts) {
  Xml xml;
  xml.markup(Xml::kDeclaration).open("w:numbering", {{"xmlns:w", kWordNamespace}});
  const std::string headings = heading_numbering(look);
  xml.markup(headings);
  for (const std::string& abstract : parts.abstract_numbering) xml.markup(abstract);
  // Numbering 2 belongs to the headings and is written only when the look numbers them, so that it
  // does not point at a definition that was not written.
  if (!headings.empty())
    xml.open("w:num", {{"w:numId", 2}}).leaf("w:abstractNumId", {{"w:val", 2}}).close();
  for (const std::string& instance : parts.numbering) xml.markup(instance);
  return xml.finish();
}

// Holds the few settings the document depends on; even_pages tells whether one of the page-number
// parts is for even pages.
std::string settings_part(bool even_pages) {
  Xml xml;
  xml.markup(Xml::kDeclaration).open("w:settings", {{"xmlns:w", kWordNamespace}});
  // Word uses even-page headers and footers only with this switch on; without it the default part
  // would show on even pages too.
  if (even_pages) xml.leaf("w:evenAndOddHeaders");
  // Lines ending in a line break keep their spacing in justified text; current layout rules
  // rather than those of an older version.
  xml.open("w:compat")
      .leaf("w:doNotExpandShiftReturn")
      .leaf("w:compatSetting", {{"w:name", "compatibilityMode"},
                                {"w:uri", "http://schemas.microsoft.com/office/word"},
                                {"w:val", 15}});
  return xml.finish();
}

// Lists the look's fonts, each with the alternate name under which a system may know it; a font
// without an alternate gets just its name.
std::string font_table_part(const templates::Look& look) {
  Xml xml;
  xml.markup(Xml::kDeclaration)
      .open("w:fonts", {{"xmlns:w", kWordNamespace}, {"xmlns:r", kRelationshipsNamespace}});
  for (const auto& [name, alternate] : look.font_table) {
    xml.open("w:font", {{"w:name", name}});
    if (!alternate.empty()) xml.leaf("w:altName", {{"w:val", alternate}});
    xml.close();
  }
  return xml.finish();
}

// Writes the types as they come, so a short name such as "image" must have gone through
// office_type() before. Serves both the package's own relationships and those of the main part.
std::string relationships_part(const std::vector<Relationship>& relationships) {
  Xml xml;
  xml.markup(Xml::kDeclaration).open("Relationships", {{"xmlns", kPackageRelationships}});
  for (const Relationship& relationship : relationships) {
    xml.open(
        "Relationship",
        {{"Id", relationship.id}, {"Type", relationship.type}, {"Target", relationship.target}});
    // Marks a target outside the package, such as a web address; without the mark the target would
    // be read as the name of a part.
    if (relationship.external) xml.attribute({"TargetMode", "External"});
    xml.close();
  }
  return xml.finish();
}

// Makes the full relationship type of a short name: "styles" becomes the relationships namespace
// followed by "/styles".
std::string office_type(std::string_view name) {
  return std::string(kRelationshipsNamespace) + "/" + std::string(name);
}

// Tells a reader the type of each part. Defaults go by file extension, and the overrides name
// single parts whose type is more exact than the plain "application/xml" their extension would
// give.
std::string content_types_part(const std::vector<PagePart>& pages) {
  Xml xml;
  xml.markup(Xml::kDeclaration)
      .open("Types", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types"}})
      .leaf("Default",
            {{"Extension", "rels"},
             {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}})
      .leaf("Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}})
      .leaf("Default", {{"Extension", "png"}, {"ContentType", "image/png"}});
  // Part names here begin with a slash, unlike the archive's entry names: "/word/styles.xml" is
  // the entry "word/styles.xml".
  const auto main_part = [&](std::string part, std::string_view type) {
    xml.leaf("Override",
             {{"PartName", part}, {"ContentType", std::string(kMainType) + std::string(type)}});
  };
  main_part("/word/document.xml", "document.main+xml");
  main_part("/word/styles.xml", "styles+xml");
  main_part("/word/settings.xml", "settings+xml");
  main_part("/word/fontTable.xml", "fontTable+xml");
  main_part("/word/numbering.xml", "numbering+xml");
  // Headers and footers vary with the look, so their overrides come from the same list that
  // write() stores in the archive.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    main_part("/word/" + page_part_name(pages[i], i),
              pages[i].header ? "header+xml" : "footer+xml");
  }
  xml.leaf("Override",
           {{"PartName", "/docProps/core.xml"},
            {"ContentType", "application/vnd.openxmlformats-package.core-properties+xml"}});
  xml.leaf("Override", {{"PartName", "/docProps/app.xml"},
                        {"ContentType",
                         "application/vnd.openxmlformats-officedocument.extended-properties+xml"}});
  return xml.finish();
}

// The entry point of the package: readers find the main document through rId1. Core properties
// have a type from the package namespace, so office_type() cannot build it.
std::string package_relationships() {
  return relationships_part({
      {"rId1", office_type("officeDocument"), "word/document.xml", false},
      {"rId2",
       "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
       "docProps/core.xml", false},
      {"rId3", office_type("extended-properties"), "docProps/app.xml", false},
  });
}

// No title, author or dates: the writer sets none.
std::string core_properties() {
  Xml xml;
  xml.markup(Xml::kDeclaration)
      .leaf(
          "cp:coreProperties",
          {{"xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
           {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
           {"xmlns:dcterms", "http://purl.org/dc/terms/"},
           {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}});
  return xml.finish();
}

// States the name of the writing application and no other property.
std::string app_properties() {
  Xml xml;
  xml.markup(Xml::kDeclaration)
      .open(
          "Properties",
          {{"xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"}})
      .open("Application")
      .text("Kimbet");
  return xml.finish();
}

}  // namespace

// The common form of a DOCX failure: the subject is fixed and only the detail differs.
error::Error failed(std::string detail) {
  return messages::Message("backend.failed")
      .value("subject", "DOCX")
      .value("detail", std::move(detail));
}

// Writes the body first, because doing so fills `parts` with the numbering, relationships and
// pictures that later parts are made of. The header and footer parts follow, then the main part's
// relationships are put together, and last the archive is filled. A failure in the body returns
// before anything is packed.
Result<std::string> write(std::span<const model::Node> nodes, const Images& images,
                          const templates::Look& look, std::vector<messages::Message>& warnings) {
  // The context keeps a reference to this record, so it is declared first and read only once
  // blocks() is done.
  Parts parts;
  // Worked out once and given to both the body and the styles, so that the two agree on whether
  // there is a title.
  const bool title = title_mode(nodes, look);
  Context context(look, images, parts, title, warnings);
  std::vector<Block> body;
  KIMBET_TRY(blocks(context, nodes, Place{}, body));
  // Comes after the walk, since the title paragraph has to be in the body before the line can be
  // placed behind it.
  if (look.date) insert_date_line(look, body);

  // The fixed parts have ids in words, and targets relative to the word folder where the main part
  // lies.
  std::vector<Relationship> relationships = {
      {"rIdStyles", office_type("styles"), "styles.xml", false},
      {"rIdSettings", office_type("settings"), "settings.xml", false},
      {"rIdFontTable", office_type("fontTable"), "fontTable.xml", false},
      {"rIdNumbering", office_type("numbering"), "numbering.xml", false},
  };
  const std::vector<PagePart> pages = page_number_parts(look);
  std::vector<PageReference> references;
  bool even_pages = false;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The id ties the section's reference to the relationship: the first page part gets "rIdPage1"
    // in both lists.
    const std::string id = "rIdPage" + std::to_string(i + 1);
    relationships.push_back({id, office_type(pages[i].header ? "header" : "footer"),
                             page_part_name(pages[i], i), false});
    references.push_back({pages[i].header, pages[i].type, id});
    even_pages = even_pages || pages[i].type == "even";
  }
  // The body records short type names; they are made full here, just before they join the fixed
  // relationships.
  for (Relationship& relationship : parts.relationships) {
    relationship.type = office_type(relationship.type);
    relationships.push_back(std::move(relationship));
  }

  archive::Archive archive;
  // The content types and the page entries below are both made from `pages`, so each header or
  // footer stored has its declared type.
  archive.add("[Content_Types].xml", content_types_part(pages));
  archive.add("_rels/.rels", package_relationships());
  archive.add("docProps/core.xml", core_properties());
  archive.add("docProps/app.xml", app_properties());
  // The references carry the ids given above, through which the section finds its headers and
  // footers.
  archive.add("word/document.xml", document_part(body, section(look, references)));
  archive.add("word/_rels/document.xml.rels", relationships_part(relationships));
  archive.add("word/styles.xml", styles_part(look, title));
  archive.add("word/settings.xml", settings_part(even_pages));
  archive.add("word/fontTable.xml", font_table_part(look));
  archive.add("word/numbering.xml", numbering_part(look, parts));
  for (std::size_t i = 0; i < pages.size(); ++i)
    archive.add("word/" + page_part_name(pages[i], i), pages[i].xml);
  // Pictures are compressed already.
  for (auto& [name, bytes] : parts.media) archive.add(std::move(name), std::move(bytes), false);
  return archive.finish();
}

}  // namespace kimbet::conversion::word
