/*
 * These tables pin how `mime_type` chooses a type from a path and the file's bytes. A known
 * extension decides first, then a signature at the start of the bytes, and
 * `application/octet-stream` is the answer when neither is known.
 */
#include <string>

#include <gtest/gtest.h>

#include "main/embedded/mime.h"

namespace kimbet::main::embedded {
namespace {

using namespace std::string_literals;

TEST(MimeType, ByExtensionInAnyLetterCase) {
  const struct {
    std::string path;
    std::string type;
  } kCases[] = {
      {"/index.html", "text/html"},
      {"/a.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.json", "application/json"},
      {"/a.woff2", "font/woff2"},
      {"/a.woff", "font/woff"},
      {"/a.ttf", "font/ttf"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.jpeg", "image/jpeg"},
      {"/a.gif", "image/gif"},
      {"/a.webp", "image/webp"},
      {"/a.ico", "image/vnd.microsoft.icon"},
      {"/a.wasm", "application/wasm"},
      {"/read me.txt", "text/plain"},
      {"/A.PNG", "image/png"},
      {"/Index.Html", "text/html"},
      {"/a.b.js", "text/javascript"},
      {"/.css", "text/css"},
      {"/a.js.map", "application/octet-stream"},
      {"/a.htm", "application/octet-stream"},
      {"/a.", "application/octet-stream"},
      {"/v1.2/readme", "application/octet-stream"},  // the dot is the folder's
  };
  // "plain bytes" carries no known signature, so each result rests on the path alone. The last dot
  // counts: `/a.js.map` is judged by `map`, not `js`.
  for (const auto& c : kCases) EXPECT_EQ(mime_type(c.path, "plain bytes"), c.type) << c.path;
  // The extension wins over the bytes.
  EXPECT_EQ(mime_type("/a.txt", "\x89PNG\r\n\x1A\n"), "text/plain");
}

// The `s` suffix keeps the zero bytes in these strings. Without it the WebP case would end after 5
// of its 16 bytes, and the `\0asm` case would be empty. `RIFF` is not enough by itself: the `WEBP`
// at offset 8 tells an image from the `WAVE` case.
TEST(MimeType, BySignatureWithoutAKnownExtension) {
  const struct {
    std::string bytes;
    std::string type;
  } kCases[] = {
      {"\x89PNG\r\n\x1A\n...."s, "image/png"},
      {"\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"GIF87a..."s, "image/gif"},
      {"GIF89a..."s, "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"RIFF\x10\0\0\0WAVEfmt "s, "application/octet-stream"},
      {"RIFF"s, "application/octet-stream"},
      {"wOF2\0\1\0\0"s, "font/woff2"},
      {"wOFF\0\1\0\0"s, "font/woff"},
      {"\0asm\1\0\0\0"s, "application/wasm"},
      {"<!DOCTYPE html><html></html>"s, "text/html"},
      {"\n  <!doctype HTML>"s, "text/html"},
      {"<html lang=\"en\">"s, "text/html"},
      {"<htm"s, "application/octet-stream"},
      {"<!doctype xml>"s, "application/octet-stream"},
      {"plain text"s, "application/octet-stream"},
      {"   "s, "application/octet-stream"},
      {""s, "application/octet-stream"},
      {"\x89PNG"s, "application/octet-stream"},
  };
  for (const auto& c : kCases) {
    // A path with no extension and one with an unknown extension must both fall through to the
    // bytes.
    EXPECT_EQ(mime_type("/picture", c.bytes), c.type) << c.bytes;
    EXPECT_EQ(mime_type("/picture.bin", c.bytes), c.type) << c.bytes;
  }
}

}  // namespace
}  // namespace kimbet::main::embedded
