#pragma once
// The HWPX package around a finished section: "mimetype" first and stored, then the version,
// header, section, preview text, settings, container, content and manifest files, then the
// pictures, every entry dated 1980-01-01 00:00. Every XML file is one line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/hwpx_package/records.h"
#include "error/result.h"

namespace kimbet::conversion::hwpx_package {

// A picture the section shows: its file name under "BinData/" ("image1.png"), the source
// it was written for and its bytes.
struct Picture {
  std::string name;
  std::string source;
  std::string bytes;
};

struct Input {
  const Header& header;
  std::span<const std::uint64_t> list_starts;  // numbering ids 2, 3, ...
  std::string_view styles;                     // the hh:styles element
  // The outline's number format and level text ("decimal", "%1.") for its first levels.
  std::span<const std::pair<std::string, std::string>> numbering;
  std::string_view section;  // the hp:p paragraphs
  std::span<const Picture> pictures;
  std::string_view title;
  std::string_view language;  // a tag such as "ko" or "en-US"
  std::string_view plain;     // the document's text, for the preview
};

// The package's bytes. Fails with "backend.failed" (values subject "HWPX" and detail the
// ZIP writer's text) when the archive cannot be built.
Result<std::string> build(const Input& input);

// The attributes hangul, latin, hanja, japanese, other, symbol and user with these values,
// in that order, one space apart.
std::string language_attributes(const std::array<std::string, kSlots>& values);

// One side of a border fill: its type, width and colour.
struct Side {
  std::string_view type;
  std::string_view width;
  std::string_view color;
};

// One hh:borderFill: the four sides (left, right, top, bottom) and the fill colour, none
// when empty.
void write_border_fill(std::string& out, std::uint64_t id, const std::array<Side, 4>& sides,
                       std::string_view fill);

// One hh:paraHead of a numbering; an empty `text` gives the self-closing form.
struct ParaHead {
  std::uint64_t start = 1;
  std::uint64_t level = 1;
  std::string_view format;  // "DIGIT", "HANGUL_SYLLABLE", ...
  std::string_view text;    // "^1.", unescaped
  bool checkable = false;
};
void write_para_head(std::string& out, const ParaHead& head);

}  // namespace kimbet::conversion::hwpx_package
