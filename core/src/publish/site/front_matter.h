#pragma once
// A post's front matter: the document's own block found at the top of its text, and the
// block the post gets, with the keys the site generators read added or replaced.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::publish::site {

// A front matter block as the document writes it.
struct Block {
  std::string marker;              // "---" (YAML) or "+++" (TOML)
  std::vector<std::string> lines;  // between the marker lines, line ends removed
  bool operator==(const Block&) const = default;
};

// A text parted at the end of its front matter.
struct Parted {
  std::optional<Block> block;  // none without a closed block at the very top
  std::size_t body = 0;        // where the text after the block begins
};

// The block at the top of `text`: a first line of "---" or "+++" (trailing white space and
// one CR aside) ended by a line feed, closed by the first later line that is the marker, or
// "..." after "---" (trailing white space, CR and LF aside). A block never closed is none,
// and the body is then the whole text; after a block the body skips its leading CR and LF.
Parted part(std::string_view text);

// The post's front matter, every line ended by LF: `existing`'s marker ("---" without one)
// and lines, with "title" (a JSON string) and "tags" ([]) added when missing, "date" and,
// when `draft` is given, "draft" written anew (the old value's indented and "- " lines
// removed); missing keys are appended in that order. TOML writes "key = value", YAML
// "key: value". A YAML block closed by "..." comes back closed by "---".
std::string front_matter(const std::optional<Block>& existing, std::string_view title,
                         std::string_view date, std::optional<bool> draft);

}  // namespace kimbet::publish::site
