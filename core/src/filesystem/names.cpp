/*
 * Decides which file names are acceptable, which kind of file an extension denotes, and how a
 * taken name gets a number. The kind tests share one extension lookup and differ only in the list
 * they pass, so they judge by name and never open the file. Numbering is pure text work; only
 * free_name looks at the disk.
 */
#include "filesystem/names.h"

#include <array>
#include <optional>
#include <string>
#include <system_error>

#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

constexpr std::array<std::string_view, 22> kReserved = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
constexpr std::array<std::string_view, 4> kMarkdown = {"md", "mkd", "mdown", "markdown"};
constexpr std::array<std::string_view, 5> kListedText = {"txt", "text", "json", "htm", "html"};

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool reserved(std::string_view name) {
  // The stem ends at the first dot, so "con.tar.gz" is reserved while "console" is not.
  const std::string_view stem = name.substr(0, name.find('.'));
  for (const auto device : kReserved)
    if (equal_ignoring_case(stem, device)) return true;
  return false;
}

// The extension of the path's last component, as UTF-8; none for ".md", "notes.", "md",
// ".." or a path without a last name.
std::optional<std::string_view> extension(const std::string& name) {
  // The result is a view into the caller's string, which is why has_extension keeps the name in a
  // local variable.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  const std::string_view found = std::string_view(name).substr(dot + 1);
  if (!support::utf8::valid(found)) return std::nullopt;
  return found;
}

template <std::size_t N>
bool has_extension(const std::filesystem::path& path, const std::array<std::string_view, N>& list) {
  const std::string name = path.filename().native();
  const auto found = extension(name);
  if (!found) return false;
  for (const auto candidate : list)
    if (equal_ignoring_case(*found, candidate)) return true;
  return false;
}

}  // namespace

// The lenient form refuses only empty and dot names, separators, colons and NUL. The strict form
// adds the characters, endings and device names that Windows does not accept, as well as control
// characters.
bool valid_name(std::string_view name, bool strict) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 4 brings the NUL into the set; a plain literal would end before it.
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  if (!strict) return true;
  if (name.find_first_of("<>\"|?*") != std::string_view::npos) return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  // Decoding repaired text lets the loop test whole characters: bytes 0x80 to 0x9F inside a longer
  // sequence are not taken for control characters.
  const std::string text = support::utf8::lossy(name);
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::utf8::next(text, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return !reserved(name);
}

bool markdown_path(const std::filesystem::path& path) {
  return has_extension(path, kMarkdown);
}

bool text_listed_path(const std::filesystem::path& path) {
  return has_extension(path, kListedText);
}

// Narrower than the listing: "a.json" can be listed but is not a document.
bool document_path(const std::filesystem::path& path) {
  return markdown_path(path) || has_extension(path, std::array<std::string_view, 1>{"txt"});
}

bool listed_path(const std::filesystem::path& path, bool text_shown) {
  return markdown_path(path) || (text_shown && text_listed_path(path));
}

// The number goes before the last extension: "a.tar.gz" with 2 gives "a.tar 2.gz". A folder, a
// name without a dot or one like ".env" gets it at the end.
std::filesystem::path numbered(const std::filesystem::path& path, std::uint32_t number,
                               bool directory) {
  const std::string name = support::utf8::path_text(path.filename());
  const std::string n = std::to_string(number);
  const auto dot = name.rfind('.');
  std::string renamed;
  if (!directory && dot != std::string::npos && dot != 0)
    renamed = name.substr(0, dot) + " " + n + name.substr(dot);
  else
    renamed = name + " " + n;
  std::filesystem::path out = path;
  out.replace_filename(renamed);
  return out;
}

// Creates nothing, so the answer holds only for the moment of the check.
std::filesystem::path free_name(const std::filesystem::path& path, bool directory) {
  const auto taken = [](const std::filesystem::path& candidate) {
    std::error_code failure;
    // The link itself is examined, so a dangling link still counts as taken. A lookup that fails
    // counts as free, which also ends the unbounded loop below.
    return std::filesystem::symlink_status(candidate, failure).type() !=
               std::filesystem::file_type::not_found &&
           !failure;
  };
  if (!taken(path)) return path;
  for (std::uint32_t n = 2;; ++n) {
    auto candidate = numbered(path, n, directory);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace kimbet::filesystem
