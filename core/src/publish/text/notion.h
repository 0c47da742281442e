#pragma once
// The Notion text form: the document as Markdown that Notion's paste reads, with the
// document's pictures listed beside it. Headings deeper than three, alerts, footnotes,
// local pictures and ruby are rewritten; raw HTML other than details blocks and links into
// the page are dropped; every such change is a loss of the build.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"
#include "publish/images/placed.h"
#include "publish/losses.h"
#include "publish/options.h"
#include "publish/preset/preset.h"
#include "publish/render/refs.h"

namespace kimbet::publish::text {

// One conversion's state: what it reads, and the pictures met so far with their placements
// (Step, Url or Missing) and step numbers.
struct NotionState {
  Engine& engine;
  const document::Document& document;
  const Options& options;
  const preset::Preset& preset;
  preset::Strategy strategy;  // "steps" or "keep-url"
  std::string_view mark;      // the picture mark, holding "{n}"
  Losses& losses;
  std::vector<render::ImageRef> refs;
  std::vector<images::Placement> placements;
  std::vector<std::optional<std::uint64_t>> steps;  // one per picture, set for Step
};

struct Notion {
  std::string text;  // ends with a line feed
  std::vector<images::ImageOut> images;
  bool operator==(const Notion&) const = default;
};

// The document's Notion text and its pictures in document order:
//  - top-level details blocks (from an HTML block opening "<details" to the one that
//    balances its "</details>", Markdown between them included) come back as written;
//  - every other raw HTML, and a link to "" or to "#..." (its text stays), is dropped;
//  - headings of levels 4 to 6 become level 3 ("headingsCollapsed");
//  - an alert becomes a quote, or with notion_callouts "aside" an <aside> block, opened by
//    its sign and its title in bold ("alertsQuote");
//  - footnote references read "[n]", numbered by first reference, and the notes follow the
//    text as a numbered list under the bold notes heading ("footnotesEndnotes" each);
//  - a web picture stays ("imagesRemote" unless the strategy is keep-url), a local or data
//    picture becomes the mark with its step number, one that cannot be found goes
//    ("imagesMissing" with its address);
//  - each ruby annotation with a reading, in a language whose rules use ruby, is written
//    base（reading） ("rubyParens").
// Bullets are "-", emphasis "*" and "**", code fences backquotes one longer than the
// longest run of backquotes or tildes in any code block (at least three). Fails only as
// typesetting fails.
Result<Notion> notion(Engine& engine, const document::Document& document, const Options& options,
                      const preset::Preset& preset, preset::Strategy strategy,
                      std::string_view mark, Losses& losses);

// The nodes converted as `notion` converts the typeset document: one node may give several
// or none. Recurses with the nesting of the nodes.
std::vector<conversion::model::Node> notion_nodes(NotionState& state,
                                                  std::vector<conversion::model::Node> nodes);

}  // namespace kimbet::publish::text
