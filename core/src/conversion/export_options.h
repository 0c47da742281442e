#pragma once
// What an export job is asked to make: the document and revision, the format and
// destination, the page setup, and the pieces the front end rendered.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "conversion/html/pieces.h"

namespace kimbet::conversion {

enum class ExportFormat : std::uint8_t { Html, Docx, Hwpx, Pdf, Png, Print };

// The PDF page choices.
struct PageChoices {
  bool page_numbers = false;     // "pageNumbers"
  bool break_before_h1 = false;  // "breakBeforeH1": a new page before every level-1 heading
  bool bookmarks = true;         // a PDF outline of the headings
  bool operator==(const PageChoices&) const = default;
};

struct ExportOptions {
  std::string id;  // the document
  std::uint64_t revision = 0;
  std::optional<std::filesystem::path> path;  // none when printing and for the PDF preview
  ExportFormat format = ExportFormat::Html;
  bool letter = false;  // US Letter instead of A4
  std::vector<html::Highlighted> highlight;
  std::vector<html::Formula> math;
  std::string math_style;                     // the formula renderer's stylesheet with its fonts
  std::string fonts;                          // font-face rules with embedded font data
  std::map<std::string, std::string> alerts;  // alert kind -> title in the interface language
  std::vector<html::Diagram> diagrams;
  std::string notes = "Notes";      // heading of the footnotes section
  std::string picture = "Picture";  // the word for a picture: a missing one's text
  std::string lang;
  std::map<std::string, std::string> palette;  // token name without "--" -> CSS value
  double margin_mm = 20.0;
  std::uint8_t spacing = config::Settings::defaults().spacing;
  bool heading_rules = config::Settings::defaults().heading_rules;    // "headingRules"
  bool inverted_marks = config::Settings::defaults().inverted_marks;  // "invertedMarks"
  std::optional<std::string> template_id;  // "template"; none: the default template
  bool vertical = false;
  PageChoices pages;

  bool operator==(const ExportOptions&) const = default;
};

}  // namespace kimbet::conversion
