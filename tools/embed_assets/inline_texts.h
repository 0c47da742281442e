#pragma once
// The inline scripts and styles of an HTML page.

#include <string>
#include <string_view>
#include <vector>

#include "main/embedded/layout.h"

namespace kimbet::tools::embed_assets {

struct InlineText {
  main::embedded::HashKind kind;
  std::string text;
};

// The text of every script element without a "src" attribute and of every style element
// of the document, in document order, as a browser's HTML parser reads it (line ends
// normalised to line feeds).
std::vector<InlineText> inline_texts(std::string_view html);

}  // namespace kimbet::tools::embed_assets
