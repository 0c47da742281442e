#pragma once
// The pictures a published document cites: what each one is (a file beside the document, a
// data URL or a web address), its type and its size, learned without decoding it, and the
// placeholder that stands for its address in the rendered page until the pictures are
// placed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/model/node.h"
#include "document/document.h"
#include "engine/engine.h"

namespace kimbet::publish::render {

// One picture of the document (or a block drawn as one). At most one of path, url and data
// is set; none for a local address that does not resolve.
struct ImageRef {
  std::string placeholder;  // "kimbet-image:{index}" ("kimbet-raster:{n}" for drawn blocks)
  std::string src;          // the address as the document writes it
  std::string alt;          // the plain text of its description
  std::optional<std::filesystem::path> path;  // the local file it names
  std::optional<std::string> url;             // the address, when it holds "://"
  std::optional<std::string> data;            // the address, when it is a data URL
  std::uint64_t index = 0;                    // 1 for the document's first picture
  std::optional<std::string> mime;            // image/png, image/jpeg, image/gif, image/webp
  std::uint64_t bytes = 0;  // the file's size, a data URL's decoded size estimated, else 0
  bool operator==(const ImageRef&) const = default;
};

inline constexpr std::string_view kImagePrefix = "kimbet-image:";

// "image/png", "image/jpeg", "image/gif" or "image/webp" from a picture's first bytes;
// none for anything else or too few bytes.
std::optional<std::string_view> sniff(std::string_view bytes);

// The reference of picture `index` at `address`. A data URL ("data:" and more) takes its
// type from the media type it begins with and three quarters of its length from the first
// comma (comma included; the whole length without one) as its size; an address with "://"
// is a web address; anything else is resolved as the document's picture (assets::resolve),
// and an existing file gives its size and the type its first 16 bytes show. Never fails:
// what cannot be learned stays empty.
ImageRef find(Engine& engine, const document::Document& document, std::uint64_t index,
              std::string_view address, std::string_view alt);

// The first reference with exactly that placeholder, or null.
const ImageRef* find_ref(std::span<const ImageRef> refs, std::string_view placeholder);

// Depth first in document order: every Image node gets `find` with the next number (the
// list's length plus one) and its destination becomes the reference's placeholder; the
// references are appended to `refs`.
void collect_images(std::vector<conversion::model::Node>& nodes, Engine& engine,
                    const document::Document& document, std::vector<ImageRef>& refs);

}  // namespace kimbet::publish::render
