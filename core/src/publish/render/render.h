#pragma once
// A document rendered for publishing: its body HTML with placeholders in place of picture
// addresses, the page's style sheet, the pictures it cites and its title.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/html/sheet.h"
#include "conversion/jobs/typeset.h"
#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"
#include "publish/render/refs.h"

namespace kimbet::publish::render {

struct RenderInput {
  conversion::jobs::TypesetOptions typesetting;  // its page pieces are those below
  conversion::jobs::PagePieces pieces;           // highlighted code, formulas, alerts, notes
  std::optional<conversion::html::Palette> palette;
  std::uint8_t spacing = 0;
  bool heading_rules = true;
};

struct Rendered {
  std::string body;
  std::string stylesheet;
  std::vector<ImageRef> images;  // in document order
  std::string lang;              // the typesetting's language
  std::optional<std::string> title;
  bool heading_rules = true;
};

// The document typeset (autospace for text without a style sheet added when the
// typesetting asks for autospace), its pictures collected, the page passes (code, formulas,
// alerts, footnotes) run, then the body rendered with its directions and the style sheet
// built from the palette and spacing step. The title is the front matter's "title" when it
// is not blank, else the first level-1 heading's text trimmed, else none. Fails as
// typesetting fails.
Result<Rendered> render(Engine& engine, const document::Document& document,
                        const RenderInput& input);

}  // namespace kimbet::publish::render
