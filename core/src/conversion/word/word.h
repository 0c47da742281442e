#pragma once
// Word (DOCX) export: the typeset document model becomes the bytes of a WordprocessingML
// package, laid out by the export look (paper, margins, fonts, sizes, heading formats and
// numbering, page numbers, date line, language tags, digit system, direction). Before the
// writer runs, the export reshapes the model for Word: footnotes become a titled list of
// numbered paragraphs at the end (`notes`) and alert quotes gain a bold title
// (`title_alerts`). Nothing here touches the file system.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/alerts.h"
#include "conversion/model/footnotes.h"
#include "conversion/model/node.h"
#include "conversion/templates/look.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::word {

// A picture's destination, exactly as its image node carries it, to the picture's bytes.
using Images = std::map<std::string, std::string, std::less<>>;

// The package of the document. Pictures that cannot be shown (word/picture_size.h) are
// written as their text in brackets, each with a "backend.exportImage" warning appended to
// `warnings`. Fails with:
// - "backend.limit" (label subject "backend.depth", value limit "9 (DOCX)") for lists
//   nested more than nine deep;
// - "backend.limit" (label subject "backend.imagePixels", value limit "40,000,000") for a
//   picture without area or of more pixels than that;
// - Io when the archive cannot be built.
Result<std::string> write(std::span<const model::Node> nodes, const Images& images,
                          const templates::Look& look, std::vector<messages::Message>& warnings);

// "backend.failed" with value subject "DOCX" and value detail `detail`.
error::Error failed(std::string detail);

// Gives every alert block quote, nested ones included, a first paragraph holding its title
// in bold: the label of its kind, else the kind's name with a capital ("Warning").
void title_alerts(std::vector<model::Node>& nodes, const model::AlertLabels& labels);

// Takes the footnotes out of the document (references renumbered 1, 2, ... by first
// reference) and appends them with `list_notes`.
void notes(std::vector<model::Node>& nodes, std::string_view title);

// Appends, when there are notes, a paragraph with `title` in bold, then each note's blocks
// (loose inline content gathered into paragraphs) led by its number: "3. " at the start of
// its first paragraph, or a paragraph "3." of its own when the note is empty or begins with
// another block.
void list_notes(std::vector<model::Node>& out, std::string_view title,
                std::vector<model::Note> notes);

}  // namespace kimbet::conversion::word
