/*
 * Picks a media type in two stages: the lower-cased extension of the path's last segment is looked
 * up first, and the bytes are inspected only when that finds no match. The byte check goes through
 * fixed signatures, then WebP, then HTML, and ends in a generic type. The answers are views of
 * string literals, so they stay valid after the path and the bytes are gone.
 */
#include "main/embedded/mime.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kimbet::main::embedded {
namespace {

struct Type {
  std::string_view name;  // an extension or a signature
  std::string_view type;
};

constexpr Type kByExtension[] = {
    {"html", "text/html"},        {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"css", "text/css"},          {"json", "application/json"}, {"woff2", "font/woff2"},
    {"woff", "font/woff"},        {"ttf", "font/ttf"},          {"svg", "image/svg+xml"},
    {"png", "image/png"},         {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},
};

// Signatures at the start of the bytes.
constexpr Type kBySignature[] = {
    {"\x89PNG\r\n\x1A\n", "image/png"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"wOF2", "font/woff2"},
    {"wOFF", "font/woff"},
    {std::string_view("\0asm", 4), "application/wasm"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// True when the bytes, after leading white space, open an HTML document.
bool opens_html(std::string_view bytes) {
  // With nothing but white space the search gives npos, which min turns into the size, so substr
  // yields an empty head instead of throwing.
  const std::size_t start = std::min(bytes.find_first_not_of(" \t\n\f\r"), bytes.size());
  const std::string head = lower(bytes.substr(start, 15));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

std::string_view sniffed(std::string_view bytes) {
  for (const Type& signature : kBySignature) {
    if (bytes.starts_with(signature.name)) return signature.type;
  }
  // Bytes 4 to 7 of a WebP file hold a length that varies, so the two tags around them are
  // compared separately.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  if (opens_html(bytes)) return "text/html";
  return "application/octet-stream";
}

}  // namespace

std::string_view mime_type(std::string_view path, std::string_view bytes) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    const std::string extension = lower(name.substr(dot + 1));
    for (const Type& known : kByExtension) {
      if (known.name == extension) return known.type;
    }
  }
  return sniffed(bytes);
}

}  // namespace kimbet::main::embedded
