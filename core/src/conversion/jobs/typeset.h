#pragma once
// The typesetting pipeline that export and publishing share: Markdown parsed into the
// document model, then the passes of one ordered table, each switched by the caller's options
// or the writer's setting. The order is part of the contract: the text passes read the text
// before ruby, superscripts, emphasis marks and upright figures replace parts of it with
// inline HTML, soft hyphens are in the text before quotation marks and dashes are set, and
// the page's finishing passes come last, footnotes last of all since it renders the notes.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/export_options.h"
#include "conversion/html/passes.h"
#include "conversion/html/pieces.h"
#include "conversion/model/diagrams.h"
#include "conversion/model/node.h"
#include "conversion/text/runs.h"
#include "error/messages.h"
#include "error/result.h"

namespace kimbet::conversion::jobs {

// What the front end rendered for an HTML page, which its finishing passes put in.
struct PagePieces {
  std::vector<html::Highlighted> highlight;  // the code blocks as the editor coloured them
  std::vector<html::Formula> math;           // the rendered formulas
  html::AlertLabels alerts;                  // alert kind -> title in the interface language
  std::string notes = "Notes";               // the heading of the footnotes section
};

struct TypesetOptions {
  std::string language;                  // the document's tag (ja, de-CH, zh-Hant-TW)
  std::vector<model::Diagram> diagrams;  // drawn by the front end, matched by their source
  bool inverted_marks = false;           // supply a Spanish sentence's missing ¿ and ¡
  bool plain = false;                    // not HTML: plain ruby and a plain table of contents
  bool tcy = false;                      // one or two figures upright in vertical writing
  bool hyphenate = false;                // soft hyphens
  bool autospace = false;                // the language's character between CJK and Latin
  bool emphasis = false;                 // emphasis marks
  std::optional<PagePieces> page;        // with them, the HTML page's finishing passes run
};

// The writer's stored thaiSegmentation setting, read at the time of the call (the Engine
// reads it from the settings row). A failed read counts as on.
using ThaiSegmentation = std::function<Result<bool>()>;

// What every pass reads: the caller's options and the writer's Thai setting.
struct Typesetting {
  const TypesetOptions& options;
  const ThaiSegmentation& thai_segmentation;
};

// One pass of the pipeline. `runs` tells from the options (and, for Thai line breaks, from
// the setting, read then) whether the pass runs; `apply` rewrites the document and never
// fails. A pass that needs the language's rules leaves the document as it is for a language
// the table does not name or whose rules leave the pass out.
struct Pass {
  std::string_view name;
  bool (*runs)(const Typesetting& typesetting);
  void (*apply)(std::vector<model::Node>& nodes, const Typesetting& typesetting);
  // For a pass that only edits runs of text: its edit function and filter, none when the
  // options leave the document as it is. Neighbouring passes of this kind share one walk of
  // the tree (text::edit_runs), which apply alone would not.
  std::optional<text::RunPass> (*run_pass)(const Typesetting& typesetting) = nullptr;
};

// The passes in their order, by name: "hyphens" (soft hyphens, with `hyphenate`),
// "typography" (quotation marks, dashes and spaces), "autospace" (with `autospace`), "ruby",
// "diagrams", "toc" (the table of contents), "superscripts", "thai" (Thai line breaks, unless
// the setting is off), "emphasis" (emphasis marks, with `emphasis`), "tcy" (upright figures,
// with `tcy`); then, with `page`, the finishing passes "highlight", "math", "alerts" and
// "footnotes" of conversion/html/passes.h.
std::span<const Pass> passes();

// The pass of that name; null for none.
const Pass* pass(std::string_view name);

// The typeset document: parsed (appending its notices), then every pass of the table that
// runs for these options, in order. Fails only with the parse's error (the nesting limit),
// before any pass has run.
Result<std::vector<model::Node>> typeset_model(const ThaiSegmentation& thai_segmentation,
                                               std::string_view text, const TypesetOptions& options,
                                               std::vector<messages::Message>& notices);

// The options an export asks for, from its format's row in the table of formats: the page
// formats (HTML, PDF, PNG, print) run every text pass, set figures upright in vertical
// writing and finish the page with the pieces the request carries; the Word-processor
// formats (DOCX, HWPX) take the plain forms and no pass that writes for a style sheet.
// Language, diagrams and the Spanish marks come from the request alike for all.
TypesetOptions export_typesetting(const ExportOptions& options);

// The ruby pass: neighbouring Text leaves joined (the parser may split them at the
// characters of ruby notation), then each Text leaf's annotations in the HTML form or, with
// `html` false, the plain form base（reading）. Nothing inside code, HTML blocks, links,
// pictures or metadata is read.
std::vector<model::Node> apply_ruby(std::vector<model::Node> nodes, bool html);

}  // namespace kimbet::conversion::jobs
