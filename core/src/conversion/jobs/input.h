#pragma once
// conversion::jobs::Input: the job a "convert" request starts, an import or an export.

#include <filesystem>
#include <variant>

#include "conversion/export_options.h"

namespace kimbet::conversion::jobs {

struct Input {
  // An HTML, DOCX or PDF file to read into a new Markdown document.
  struct Import {
    std::filesystem::path path;
    bool operator==(const Import&) const = default;
  };
  using Export = ExportOptions;

  std::variant<Import, Export> value;

  bool operator==(const Input&) const = default;
};

}  // namespace kimbet::conversion::jobs
