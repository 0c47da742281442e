#pragma once
// HWPX export: the typeset document model becomes the bytes of an OWPML package with one
// section, laid out by the export look (paper, margins, fonts, sizes, heading styles and
// outline numbering, page numbers, date line) and the document language's emphasis and word
// breaking. Referenced footnotes become the format's footnotes; notes no reference points to
// are listed at the end under the notes title. Nothing here touches the file system.

#include <map>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/footnotes.h"
#include "conversion/model/node.h"
#include "conversion/templates/look.h"
#include "conversion/word/word.h"
#include "error/result.h"

namespace kimbet::conversion::hwpx {

// The package of the document (taken, since its notes are taken out of it) in the language
// `language` (a tag such as "ko" or "en-US"). Pictures that cannot be shown are written as their
// text in brackets, each with a "backend.exportImage" warning appended to `warnings`. Fails with:
// - "backend.cancelled" once `stop` is asked for, at the next block, inline or paragraph;
// - "backend.limit" (label subject "backend.depth", value limit "7 (HWPX)") for a list
//   inside seven others;
// - "backend.limit" (label subject "backend.imagePixels", value limit "40,000,000") for a
//   picture whose header states no area or more pixels than that;
// - "backend.failed" (values subject "HWPX" and detail) when the archive cannot be built.
Result<std::string> write(std::vector<model::Node> nodes, const word::Images& images,
                          const templates::Look& look, std::string_view language,
                          std::string_view notes_title, std::vector<messages::Message>& warnings,
                          const std::stop_token& stop = {});

// Takes out of `notes` (keyed by their number's text) every note whose key is not among the
// references' `labels`, sorted by that number (a key that is not "+" and digits reads as 0);
// in time linear in the notes and labels, bar the sort.
std::vector<model::Note> unreferenced_notes(
    std::map<std::string, std::vector<model::Node>, std::less<>>& notes,
    std::span<const std::string> labels);

}  // namespace kimbet::conversion::hwpx
