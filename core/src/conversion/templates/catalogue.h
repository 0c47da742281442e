#pragma once
// The built-in export templates: 18 texts compiled into the program in a fixed order,
// decoded once on first use (callers arriving meanwhile wait) and then shared read-only for
// the life of the process, so every reference handed out stays valid and needs no lock. A
// text that does not decode is a defect of the build and stops the program with "the
// templates are ours" and the decoder's error.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "conversion/templates/template.h"

namespace kimbet::conversion::templates {

inline constexpr std::string_view kTemplatesOurs = "the templates are ours";

// The texts in catalogue order: abnt, gost, korea-official, ..., apa-7, business-memo.
const std::array<std::string_view, 18>& BUILT_IN();

// The decoded catalogue, in the order of BUILT_IN.
const std::vector<Template>& TEMPLATES();

// The first template whose id has exactly these bytes (no trimming, no case folding), or
// null ("default" and the empty id name none).
const Template* find(std::string_view id);

// One entry of the list sent to the front end: views of a catalogue record's texts.
struct Summary {
  std::string_view id;
  std::string_view lang;
  std::string_view name;
  std::string_view standard;
};

// A summary of every template, in catalogue order.
std::vector<Summary> list();

}  // namespace kimbet::conversion::templates
