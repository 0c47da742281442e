#pragma once
// What the HWPX suites share: documents typeset from Markdown the way the export typesets
// them, written as packages and taken apart again.

#include <string>
#include <string_view>
#include <vector>

#include "conversion/hwpx/hwpx.h"
#include "conversion/templates/look.h"
#include "word/support.h"

namespace kimbet::conversion::hwpx::testing {

using word::testing::all;
using word::testing::count;
using word::testing::first;
using word::testing::Package;

// The typeset model of the Markdown as the HWPX export takes it: plain ruby and table of
// contents, alerts titled, footnotes left in place.
std::vector<model::Node> model_of(std::string_view markdown, std::string_view language = "en");

// The look of the language with the template of that id ("default" for none) and the date.
templates::Look look_of(std::string_view language, std::string_view template_id = "default",
                        std::optional<std::string_view> date = std::nullopt);

// The package's bytes; a failed write fails the calling test.
std::string bytes_of(std::string_view markdown, const templates::Look& look,
                     const word::Images& images = {}, std::string_view language = "en",
                     std::vector<messages::Message>* warnings = nullptr);

// The package's entries.
Package unpacked(const std::string& bytes);
Package package_of(std::string_view markdown, const templates::Look& look,
                   const word::Images& images = {}, std::string_view language = "en",
                   std::vector<messages::Message>* warnings = nullptr);

// The error of a write that must fail; a write that succeeds fails the calling test.
error::Error failure_of(std::string_view markdown, const templates::Look& look,
                        const word::Images& images = {});

// A file that starts as a PNG of that size and holds nothing else: enough for its header.
std::string png_header(std::uint32_t width, std::uint32_t height);

}  // namespace kimbet::conversion::hwpx::testing
