#pragma once
// Pictures kept beside a document: an "assets" folder in the document's folder (for an
// untitled document, in a folder of its own in the data folder), holding files that are
// only ever added, under names cleaned from the names the pictures came with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.h"

namespace kimbet::assets {

// The largest picture taken in, and the longest base64 text read for one.
inline constexpr std::uint64_t kPictureLimit = 8'388'608;
inline constexpr std::size_t kBase64Limit = 11'184'814;

// A stored picture: the link to write into the Markdown ("assets/" and the name) and the
// file name chosen, extension included.
struct ImageAsset {
  std::string src;
  std::string name;
  bool operator==(const ImageAsset&) const = default;
};

// The stem a picture called `name` is stored under: the final component's part before its
// last "." (a name whose only "." leads is taken whole; "image" for no component or a
// stem that is not UTF-8), without control characters and / \ : * ? " < > | # %, cut to
// 80 characters and at most 200 bytes (whole characters), trimmed of spaces and dots; "image" when
// nothing is left.
std::string clean_stem(std::string_view name);

// Stores `bytes` in `base` / "assets" under a free name made from `name` and the format
// the bytes show (the name's extension is ignored): the plain "{stem}.{ext}" first, then
// "{stem}-{8 hex digits of a random UUID}.{ext}"; when `numbered`, "{stem}-{n}.{ext}" for
// the first n from 1 with no entry of that name (n stops at 100,000). Each attempt is a
// whole file moved in without replacing anything (filesystem::write_new), so a name taken
// meanwhile costs one attempt of 100. Fails with "backend.imageFormats" for bytes that are
// not PNG, JPEG, GIF or WebP (before any folder is made), "backend.uniqueName" when 100
// attempts found their names taken, and Io; a failure leaves no file behind.
Result<ImageAsset> store(const std::filesystem::path& base, std::string_view name,
                         std::string_view bytes, bool numbered);

// The bytes of a picture file of at most kPictureLimit bytes. Fails with Io for anything
// but a regular file (checked before opening: a FIFO would block the read for ever) and for
// system failures, and with "ui.imageLimit" for a longer file.
Result<std::string> read(const std::filesystem::path& path);

// The base folder of an untitled document's pictures: `data` / "assets" / `id`.
std::filesystem::path untitled_folder(const std::filesystem::path& data, std::string_view id);

}  // namespace kimbet::assets
