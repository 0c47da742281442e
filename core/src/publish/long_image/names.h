#pragma once
// The names a long image's pages are saved under: a base name from the document, and one
// file per page that is never an existing file's name.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace kimbet::publish::long_image {

// The document's file stem, else its front matter's "title", cut to its first 60
// characters, each control character and each of / \ : * ? " < > | replaced by "-", trimmed
// of white space and then of dots; "Kimbet" when nothing is left.
std::string base_name(const document::Document& document);

// The name of page `page` (from 1) of `count`: "{base}.png" for a single page, else
// "{base}-{page}.png" with the page number of two digits at least.
std::string file_name(std::string_view base, std::size_t page, std::size_t count);

// The paths of `count` pages in `folder`: under the base, or when any of them exists under
// "{base} 2", "{base} 3" and so on, the first base none of whose paths exists.
std::vector<std::filesystem::path> file_names(const std::filesystem::path& folder,
                                              std::string_view base, std::size_t count);

}  // namespace kimbet::publish::long_image
