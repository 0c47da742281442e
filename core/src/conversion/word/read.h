#pragma once
// Word (DOCX) import: the bytes of a package become the document model, keeping what
// Markdown can hold (headings, paragraphs, quotes, code, rules, lists, tables, emphasis,
// links, pictures) and noting as a warning each thing it leaves out. The paragraph and run
// styles the writer gives its own documents read back as the blocks they were made from.

#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::word {

// The nodes of the package, each picture's alternative text `picture` (the interface
// language's word for a picture, which the page sends). Appends to `warnings`, once per
// occurrence:
// - "backend.wordMetadata" for each body element that is neither a paragraph nor a table;
// - "backend.nestedTable" for each table inside a table cell;
// - "backend.wordImage" for each picture not found in the package, and
//   "backend.wordImageFormat" for each that is no PNG, JPEG, GIF or WebP picture (EMF, WMF,
//   TIFF); either leaves the text "[" `picture` "]" in its place;
// - "backend.wordUnsupported" for each run element other than text, tab, break, carriage
//   return, drawing and deleted text (fields, symbols and the like);
// - "backend.wordRevisions" for each tracked change and each other paragraph element that
//   is no run, hyperlink, bookmark or comment range: inserted and moved-in text is kept,
//   deleted and moved-out text dropped, anything else dropped.
// Fails with the errors of unpack (the archive's limits), and with "backend.failed"
// (subject "DOCX") for a package without a main document or a part that is not XML.
Result<std::vector<model::Node>> read(std::string_view bytes, std::string_view picture,
                                      std::vector<messages::Message>& warnings);

}  // namespace kimbet::conversion::word
