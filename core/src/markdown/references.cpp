/*
 * Looks up relative link and image targets on disk and collects the lines of those it cannot find.
 * Each link or image start event passes filters that drop addresses, absolute paths and URIs; what
 * remains is decoded, joined to the folder and checked. The parse borrows `text`, so only line
 * numbers leave the function.
 */
#include "markdown/references.h"

#include <string>
#include <system_error>

#include "markdown/parser.h"
#include "support/utf8.h"

namespace kimbet::markdown {

namespace {

// A "/" before any colon rules a scheme out: "notes/a:b.md" is a relative path.
bool has_scheme(std::string_view s) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !alpha(s[0])) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return true;
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '.' && c != '-') return false;
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" escapes decoded; the bytes read as UTF-8 with ill-formed sequences replaced.
std::string percent_decode(std::string_view s) {
  std::string bytes;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so a cut-off "%4" stays as written.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      bytes.push_back(s[i]);
    }
  }
  return support::utf8::lossy(bytes);
}

}  // namespace

std::vector<std::uint64_t> broken_references(std::string_view text,
                                             const std::filesystem::path& folder) {
  const Parsed parsed = parse_view(text, Options::all());
  std::vector<std::uint64_t> lines;
  std::size_t at = 0;
  std::uint64_t line = 1;
  for (const Event& e : parsed.events) {
    if (e.kind != EventKind::Start || (e.tag != TagKind::Link && e.tag != TagKind::Image)) continue;
    if (e.link_type == LinkType::Email) continue;  // an address, never a file
    std::string_view target = e.text;
    // Cutting before decoding keeps an encoded "%23" in the file name.
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() == '/' || has_scheme(target)) continue;
    std::error_code failure;
    std::filesystem::file_status status =
        std::filesystem::status(folder / std::filesystem::path(percent_decode(target)), failure);
    // A failed lookup counts as broken too.
    if (!failure && std::filesystem::exists(status)) continue;
    // Counting goes on from the last reported reference and restarts only for one that begins
    // earlier.
    if (e.range.begin < at) at = 0, line = 1;
    for (; at < e.range.begin; ++at) line += text[at] == '\n' ? 1 : 0;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kimbet::markdown
