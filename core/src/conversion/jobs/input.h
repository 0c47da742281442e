#pragma once
// conversion::jobs::Input: the job a "convert" request starts, an import or an export.

#include <filesystem>
#include <string>
#include <variant>

#include "conversion/export_options.h"

namespace kimbet::conversion::jobs {

struct Input {
  // An HTML, DOCX or PDF file to read into a new Markdown document; `picture` is the
  // interface language's word for a picture (the page sends it), the text of a DOCX picture.
  struct Import {
    std::filesystem::path path;
    std::string picture;
    bool operator==(const Import&) const = default;
  };
  using Export = ExportOptions;

  std::variant<Import, Export> value;

  bool operator==(const Input&) const = default;
};

}  // namespace kimbet::conversion::jobs
