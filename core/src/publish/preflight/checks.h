#pragma once
// What a destination will object to before the paste: title, summary, pictures and their
// sizes and types, links, text length, the paste's size and the AI declaration. The checks
// only report; they change nothing and never fail.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "publish/dom/node.h"
#include "publish/images/placed.h"
#include "publish/preset/preset.h"
#include "publish/render/render.h"

namespace kimbet::publish::preflight {

enum class CheckKind : std::uint8_t {
  NoTitle,
  TitleLength,
  Digest,
  Images,
  ImageBytes,
  ImagePixels,
  ImageType,
  ExternalLinks,
  ExternalLinksNotes,
  TextLength,
  Size,
  AiDeclaration,
};
// The kinds' JSON names, in the order of CheckKind.
inline constexpr std::array<std::string_view, 12> kCheckNames = {
    "noTitle",    "titleLength",   "digest",
    "images",     "imageBytes",    "imagePixels",
    "imageType",  "externalLinks", "externalLinksNotes",
    "textLength", "size",          "aiDeclaration"};

struct Check {
  CheckKind kind = CheckKind::NoTitle;
  bool warning = false;
  std::uint64_t value = 0;
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> number;  // the picture's
  std::optional<std::string> text;      // the summary, or the picture's type
  bool operator==(const Check&) const = default;

  // {"kind", "level": "warning" or "info", "limit" (null when none), "number" and "text"
  // (left out when none), "value"}.
  nlohmann::json to_value() const;
};

// The checks of the page for the preset, in this order: "noTitle" (a warning when the
// preset requires a title) or "titleLength"; "digest"; "images" (pictures not missing, their
// bytes), "imageBytes"; per picture placed embedded or as a step, "imagePixels" and
// "imageType" numbered by step or index; "externalLinksNotes" when links become notes, else
// "externalLinks"; "textLength"; "size" of the pasted HTML (`html_bytes`, a warning over
// the limit) always; "aiDeclaration" when `ai_authored` and the preset declares AI text.
// `placed` is the placement of `page.images`, in their order.
std::vector<Check> checks(const render::Rendered& page, const preset::Preset& preset,
                          std::uint64_t html_bytes, std::span<const images::ImageOut> placed,
                          bool ai_authored);

// The summary the body suggests: the first top-level p with text once footnote references
// are left out and white space runs are one space, cut to `limit` characters at the last
// sentence end from limit - 1 down to limit / 3, else to limit - 1 characters and "…".
// None without such a paragraph, and for a limit below 1.
std::optional<std::string> digest(std::string_view body, std::uint64_t limit);

// The a elements whose href begins with "http://" or "https://".
std::uint64_t external_links(std::string_view body);

// The distinct addresses of links outside the footnotes section that become notes
// (wechat::becomes_note with the kept hosts).
std::uint64_t noted_links(std::string_view body, const std::vector<std::string>& kept);

// The walk of noted_links: appends each noted address not yet in `hrefs`, depth first; a
// section of class "footnotes" is passed over whole.
void collect_noted(const dom::Nodes& nodes, const std::vector<std::string>& kept,
                   std::vector<std::string>& hrefs);

}  // namespace kimbet::publish::preflight
