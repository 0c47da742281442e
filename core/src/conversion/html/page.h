#pragma once
// The stand-alone HTML page of an exported or printed document. It begins
// "<!doctype html><html " and holds one "<body>" (callers insert "data-vertical " after
// "<html " and style elements before "<body>"); it has no head element and no script, and
// its content-security policy allows images from data: and file: URLs, styles from its own
// style element and, when extra style text remains, fonts from data: URLs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/html/sheet.h"
#include "conversion/model/node.h"

namespace kimbet::conversion::html {

// The page of the nodes: the language tag (escaped) on the html element with data-digits
// when the tag's rules name figures other than "latn"; the stylesheet of the palette, step
// and extra style text (dropped entirely when it contains "</"); the article, with
// data-heading-rules="off" when heading rules are off, holding body() of the nodes.
std::string page_with(std::span<const model::Node> nodes, const Palette& colours, std::uint8_t step,
                      bool heading_rules, std::string_view extra, std::string_view language);

// page_with() with no palette: the page always has the default colours.
std::string print_page(std::span<const model::Node> nodes, std::uint8_t step, bool heading_rules,
                       std::string_view extra, std::string_view language);

}  // namespace kimbet::conversion::html
