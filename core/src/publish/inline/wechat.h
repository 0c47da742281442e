#pragma once
// The article editor's rewrites. Before inlining, `prepare` moves links and footnotes into
// one numbered list of endnotes, renames headings deeper than the editor shows, keeps the
// lines of code blocks, turns a paragraph of one picture into a figure with its caption and
// a place for its step mark, and wraps the body in the root section the looks address.
// After the pictures are placed, `finish` completes the figures of step pictures, colours
// step marks in running text, renames div to section and writes pt lengths as px.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "publish/dom/node.h"
#include "publish/images/placed.h"
#include "publish/losses.h"
#include "publish/preset/preset.h"
#include "publish/render/refs.h"
#include "support/regex.h"

namespace kimbet::publish::inline_::wechat {

// The headings of the notes section: the links heading ("Links" when blank) unless every
// note is a footnote, then the footnotes heading.
struct NoteHeadings {
  std::string links;
  std::string notes;
};

// One endnote: a link (its address and a copy of its content) or a footnote (its label).
struct LinkEntry {
  std::string href;
  dom::Nodes content;
  bool operator==(const LinkEntry&) const = default;
};
struct FootnoteEntry {
  std::string label;
  bool operator==(const FootnoteEntry&) const = default;
};
using Entry = std::variant<LinkEntry, FootnoteEntry>;

// The host of an "http://" or "https://" address (case-sensitive schemes), in ASCII lower
// case, without user information and port; none for any other address or an empty host.
std::optional<std::string> link_host(std::string_view href);

// Whether a link becomes an endnote: it has a host, the host is not one of `kept` (ASCII
// case ignored) nor below one, and its text, trimmed, is not the address itself.
bool becomes_note(std::string_view href, std::string_view text,
                  const std::vector<std::string>& kept);

// The body rewritten for the sections layout and serialised inside
// <section data-kimbet="">: endnotes when the preset's footnotes are endnotes, headings past
// max_level renamed to collapse_to with the class "wx-h{level}" ("headingsCollapsed"),
// code lines kept under code wrap "pre-wrap", figures always.
std::string prepare(std::string_view body, std::span<const render::ImageRef> images,
                    const preset::Preset& preset, const NoteHeadings& headings, bool cjk,
                    Losses& losses);

// Links that become notes (unless the preset keeps links) and footnote references
// ("footnotesEndnotes" for each footnote first referenced) as marks "[n]" of one numbering,
// and the notes section appended after the body when there is any note; in-page links,
// links without a host and links whose text is their address become their text; the
// footnotes section goes. `cjk` chooses the full-width separators.
dom::Nodes endnotes(dom::Nodes nodes, const preset::Preset& preset, const NoteHeadings& headings,
                    bool cjk, Losses& losses);

// The tree after the pictures are placed: figures of step pictures open with their mark,
// figures of dropped pictures go, step marks elsewhere take the faint colour; then div
// becomes section and pt lengths in styles become px.
dom::Nodes finish(dom::Nodes nodes, std::span<const images::ImageOut> placed, std::string_view mark,
                  std::string_view faint);

// The marks of the step pictures, in picture order.
std::vector<std::string> step_labels(std::span<const images::ImageOut> placed,
                                     std::string_view mark);

// A picture's alternative text as a caption: trimmed; none when empty or a file name (one
// ending, ASCII case ignored, in .png, .jpg, .jpeg, .gif, .webp, .svg or .bmp).
std::optional<std::string> caption(std::string_view alt);

// An element with exactly the attribute class and those children.
dom::Element element(std::string name, std::string_view cls, dom::Nodes children);

// Where a run of code lines stands: at a line's start, and the spaces not yet written.
struct PreState {
  std::size_t pending = 0;
  bool line_start = true;
};

// A pre element's content with its lines kept as text: carriage returns dropped, line feeds
// as br elements, spaces at a line's start (a tab counting four) as no-break spaces, a run
// elsewhere as one fewer no-break spaces and one space; elements kept, their content
// rewritten in the same state.
dom::Nodes pre_text(dom::Nodes children, PreState& state);

// Removes blank text, br elements and elements left empty from the end of the list, up to
// the first node with content.
void trim_trailing(dom::Nodes& nodes);

// "(^|[^\w.#-])(-?\d*\.?\d+)pt\b": pt lengths in a style, compiled once.
const support::regex::Regex& PT_PATTERN();

}  // namespace kimbet::publish::inline_::wechat
