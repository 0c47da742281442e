#pragma once
// Reading files the writer works with: document files as text with everything needed to
// write them back the way they were found (encoding, byte-order mark, line ending,
// digest), dropped files to insert as text, and pictures as data URLs.
//
// Only regular files are read (links followed): a FIFO would block for ever and a device
// would never end, so anything else is refused with the refusal of the function asked.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.h"
#include "filesystem/stamp.h"
#include "support/rope.h"

namespace kimbet::filesystem {

// The first bytes of a file on which the text tests run.
inline constexpr std::size_t kSampleBytes = 8'192;
// The largest dropped file read_text accepts, and the largest picture image accepts.
inline constexpr std::uint64_t kDroppedLimit = 262'144;
inline constexpr std::uint64_t kImageLimit = 8'388'608;

// A file read as document text.
struct Loaded {
  support::Rope text;    // decoded, without a byte-order mark, every CR LF pair one LF
  std::string encoding;  // the WHATWG name: "UTF-8", "UTF-16LE", "Shift_JIS", "gb18030", ...
  bool bom = false;      // the file began with a byte-order mark
  std::string eol;       // "CRLF" when the file held a CR LF pair, else "LF"
  // SHA-256 of the bytes as stored (mark included); none above kDigestLimit bytes.
  std::optional<std::string> digest;
};

// Reads a document file. UTF-8 (the common case) is read once, streamed into the rope
// while its digest is computed; anything else is read whole and decoded. Only the size the
// file had when it was opened is read: bytes written on meanwhile are left for the caller's
// stamps to notice, so a file that keeps growing cannot hold the read. Fails with Io
// for a system failure and Localized "backend.notText" (value "name": the file name) for
// bytes that are not text and for anything but a regular file.
Result<Loaded> read(const std::filesystem::path& path);

// Reads a UTF-8 file that the core wrote itself (a recovery base copy) byte for byte, up
// to the size it had when it was opened: no decoding, no text tests and no line-end
// folding, so offsets logged against the text it held stay valid. Fails with Io, with Invalid
// "stream did not contain valid UTF-8" for other bytes, and with "backend.invalid" (subject
// "backend.path") for anything but a regular file.
Result<support::Rope> read_exact(const std::filesystem::path& path);

// Reads a dropped file of at most kDroppedLimit bytes as text with LF line ends (CR LF
// and lone CR both become LF). Fails with Io; "backend.invalid" (label "subject" =
// "backend.path") for a folder or another file that is not regular; "ui.dropTooLarge"
// above the limit; "ui.dropBinary" when the bytes are not text.
Result<std::string> read_text(const std::filesystem::path& path);

// The picture a document refers to as "data:{mime};base64,{bytes}". A reference that does
// not begin with "/" is joined, unnormalised, to the folder of the document's path.
// Fails with "backend.relativeImages" for a relative reference without a document folder,
// Io, "ui.imageLimit" above kImageLimit bytes, and "backend.imageFormats" for anything
// that is not a PNG, JPEG, GIF or WebP picture in a regular file.
Result<std::string> image(const std::optional<std::filesystem::path>& document,
                          std::string_view reference);

// A picture format told by a file's first bytes.
struct PictureFormat {
  std::string_view mime;       // "image/png"
  std::string_view extension;  // "png", "jpg", "gif" or "webp"
};

// The format of the picture file at `path` (links followed), from its size and first bytes
// alone. Fails as picture_bytes does, "ui.imageLimit" as the size says.
Result<PictureFormat> picture_kind(const std::filesystem::path& path);

// The bytes of the picture file at `path` (links followed), reading at most kImageLimit + 1
// of them. Fails with Io, "ui.imageLimit" above kImageLimit bytes, and
// "backend.imageFormats" for anything that is not a PNG, JPEG, GIF or WebP picture in a
// regular file.
Result<std::string> picture_bytes(const std::filesystem::path& path);

// The format of PNG (8-byte signature), JPEG (FF D8 FF), GIF ("GIF87a" or "GIF89a") and
// WebP ("RIFF", then "WEBP" at offset 8) bytes; none for anything else.
std::optional<PictureFormat> picture_format(std::string_view bytes);

struct DecodedText {
  std::string text;  // UTF-8, the byte-order mark left out
  bool bom = false;
  std::string encoding;
};

// The character set decision over all bytes of a file: byte-order marks, the UTF-16
// zero-byte test, the NUL and control-byte tests on the first kSampleBytes, UTF-8 when all
// bytes are valid, else the detector for unlabelled legacy text (GBK reported as gb18030);
// then the text is refused when more than 1 in 100 characters are U+FFFD or more than 1
// in 20 are control characters. None when the bytes are not text.
std::optional<DecodedText> decode(std::string_view bytes);

}  // namespace kimbet::filesystem
