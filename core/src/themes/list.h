#pragma once
// Reading the user themes: the folders inside the "themes" folder of the data folder, each
// a theme.json manifest with an optional theme.css and WOFF2 fonts in "fonts". Only
// regular files are read (links followed, checked before and after a non-blocking open, so
// a FIFO or a device is skipped), and none past its limit plus one byte.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "themes/theme.h"

namespace kimbet::themes {

// What one listing may hold of face data URLs and cleaned sheets together: enough for one
// theme with eight fonts of 4 MiB and a full sheet.
struct Budget {
  std::size_t left = 64 * 1024 * 1024;

  // Takes `bytes` from what is left; false, taking nothing, when they do not fit.
  bool take(std::size_t bytes);
};

// The themes of `data`'s "themes" folder: the first 100 folders (links followed) in the
// listing's order, those that are themes, stably sorted by their lower-cased names
// compared byte by byte. Never fails; an unreadable folder lists nothing.
std::vector<Theme> list(const std::filesystem::path& data);

// One theme folder, or none when it is not a theme: its name is no id (is_id), or its
// theme.json is missing, no regular file or not UTF-8. A manifest over 1 MiB is
// "backend.limit" (values "subject" "theme.json", "limit" "1 MiB"), one that does not read
// "backend.themeManifest" (value "detail": the reader's description), each with the id as
// name and no values. Otherwise refused tokens, fonts and sheets (over 128 KiB, or past
// the budget) are "backend.themeFields" (value "detail": the refused names joined by ", ":
// the tokens, "fonts" per refused family, "theme.css", then "fonts" once when a face did
// not fit the budget). In "fonts" only the first 8 entries are looked at; a face is a
// "{family}.woff2" regular file of at most 4 MiB whose family passes is_family_name.
std::optional<Theme> load(const std::filesystem::path& folder, Budget& budget);

}  // namespace kimbet::themes
