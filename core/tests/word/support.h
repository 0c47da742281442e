#pragma once
// What the DOCX suites share: documents made from Markdown the way the export makes them,
// written, taken apart again and read as XML.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "conversion/model/node.h"
#include "conversion/templates/look.h"
#include "conversion/word/word.h"
#include "others.h"

namespace kimbet::conversion::word::testing {

// The typeset model of the Markdown as a Word export takes it (plain ruby and table of
// contents), its footnotes listed under "Notes" and its alerts titled.
std::vector<model::Node> model_of(std::string_view markdown, std::string_view language = "en");

// The look of a language without a template.
templates::Look look_of(std::string_view language);

// XML text read back, white space kept; a text that does not read fails the calling test.
pugi::xml_document xml_of(const std::string& markup);

// The entries of a ZIP archive, in archive order.
std::vector<std::pair<std::string, std::string>> unzip(const std::string& archive);

// A written package's parts by name.
struct Package {
  std::map<std::string, std::string> parts;
  std::vector<std::string> order;
  pugi::xml_document xml(const std::string& part) const;
};

// The package of the Markdown; a failed write fails the calling test.
Package package_of(std::string_view markdown, const templates::Look& look,
                   const Images& images = {}, std::string_view language = "en",
                   std::vector<messages::Message>* warnings = nullptr);

// The text of every node the XPath query selects, one entry per node (an attribute's value,
// or an element's text).
std::vector<std::string> all(const pugi::xml_node& root, const char* query);

// The value of the attribute the query selects in the first node; empty when none.
std::string first(const pugi::xml_node& root, const char* query);

// The number of nodes the query selects.
std::size_t count(const pugi::xml_node& root, const char* query);

// The programs nobody here wrote, run as the other suites run them.
using kimbet::testing::file_text;
using kimbet::testing::in_order;
using kimbet::testing::Outcome;
using kimbet::testing::quoted;
using kimbet::testing::run_command;

}  // namespace kimbet::conversion::word::testing
