#pragma once
// What the publish requests carry: the publish options (the document, the destination
// preset, the image strategy and look, the pieces the front end rendered), and the choices
// of a long image and of a static-site post.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "conversion/html/pieces.h"

namespace kimbet::publish {

namespace preset {
// How pictures travel with a paste.
enum class Strategy : std::uint8_t {
  Embed,    // "embed": inside the pasted HTML
  Steps,    // "steps": numbered marks, the pictures put on the clipboard one by one
  KeepUrl,  // "keep-url": the addresses the document gives them
};
// The strategies' names, in the order of Strategy.
inline constexpr std::array<std::string_view, 3> kStrategyNames = {"embed", "steps", "keep-url"};
}  // namespace preset

// Localized texts the output writes.
struct Labels {
  std::string image;  // the mark of a picture pasted separately, holding "{n}"
  std::string links;  // title of the collected links of destinations that use endnotes
  bool operator==(const Labels&) const = default;
};

struct Options {
  std::string id;  // the document (the test kit sends the empty text)
  std::uint64_t revision = 0;
  std::string preset;                              // the destination preset's id
  std::optional<preset::Strategy> image_strategy;  // none: the request does not choose
  std::optional<std::string> theme;
  std::vector<conversion::html::Highlighted> highlight;
  std::vector<conversion::html::Formula> math;
  std::string math_style;  // "mathStyle"
  std::vector<conversion::html::Diagram> diagrams;
  std::map<std::string, std::string> alerts;
  std::string notes = "Notes";
  std::string lang;
  std::map<std::string, std::string> palette;
  std::uint8_t spacing = config::Settings::defaults().spacing;
  bool heading_rules = true;   // "headingRules"
  bool inverted_marks = true;  // "invertedMarks"
  Labels labels;

  bool operator==(const Options&) const = default;
};

namespace long_image {

enum class Ratio : std::uint8_t { Whole, R3x4, R9x16, R1x1, R235x1 };  // "whole", "3:4", ...
enum class Breaks : std::uint8_t { Headings, Auto };

struct LongOptions {
  Ratio ratio = Ratio::R3x4;
  std::uint32_t width = 1080;  // page width in pixels
  std::uint8_t scale = 3;      // pixel density
  Breaks breaks = Breaks::Auto;
  std::string watermark;
  bool page_numbers = false;  // "pageNumbers"
  bool operator==(const LongOptions&) const = default;
};

}  // namespace long_image

namespace site {

enum class SiteGenerator : std::uint8_t { Hugo, Jekyll, Astro, Hexo };
// The generators' names, in the order of SiteGenerator.
inline constexpr std::array<std::string_view, 4> kGeneratorNames = {"hugo", "jekyll", "astro",
                                                                    "hexo"};

struct SiteOptions {
  SiteGenerator generator = SiteGenerator::Hugo;
  std::filesystem::path folder;  // the site's folder
  std::string slug;
  std::string date;  // YYYY-MM-DD
  bool draft = false;
  bool replace = false;  // replace a post already there
  bool operator==(const SiteOptions&) const = default;
};

}  // namespace site

}  // namespace kimbet::publish
