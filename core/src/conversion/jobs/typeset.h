#pragma once
// The typesetting pipeline that export and publishing share: Markdown parsed into the
// document model, then the typography passes in one fixed order, each switched by the
// caller's options or the language's rules. The order is part of the contract: the text
// passes read the text before ruby, superscripts, emphasis marks and upright figures replace
// parts of it with inline HTML, and soft hyphens are in the text before quotation marks and
// dashes are set.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/html/pieces.h"
#include "conversion/model/node.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::jobs {

struct TypesetOptions {
  std::string language;                 // the document's tag (ja, de-CH, zh-Hant-TW)
  std::vector<html::Diagram> diagrams;  // drawn by the front end, matched by their source
  bool inverted_marks = false;          // supply a Spanish sentence's missing ¿ and ¡
  bool plain = false;                   // not HTML: plain ruby and a plain table of contents
  bool tcy = false;                     // one or two figures upright in vertical writing
  bool hyphenate = false;               // soft hyphens
  bool autospace = false;               // the language's character between CJK and Latin
  bool emphasis = false;                // emphasis marks
};

// The writer's stored thaiSegmentation setting, read at the time of the call (the Engine
// reads it from the settings row). A failed read counts as on.
using ThaiSegmentation = std::function<Result<bool>()>;

// The typeset document: parse (appending its notices), then soft hyphens, text typography,
// autospace, ruby, the table of contents, superscripts, Thai line breaks, emphasis marks and
// upright figures. Fails only with the parse's error (the nesting limit), before any pass has
// run. A language the table does not name skips the passes that need rules.
Result<std::vector<model::Node>> typeset_model(const ThaiSegmentation& thai_segmentation,
                                               std::string_view text, const TypesetOptions& options,
                                               std::vector<messages::Message>& notices);

// The ruby pass: neighbouring Text leaves joined (the parser may split them at the
// characters of ruby notation), then each Text leaf's annotations in the HTML form or, with
// `html` false, the plain form base（reading）. Nothing inside code, HTML blocks, links,
// pictures or metadata is read.
std::vector<model::Node> apply_ruby(std::vector<model::Node> nodes, bool html);

}  // namespace kimbet::conversion::jobs
