/*
 * Derives the file names of saved pages from a document. The base is the path's stem or the title,
 * cut and cleaned first, then trimmed; file_names() numbers it per page and tries further bases
 * until a whole set is free. The check reserves nothing, so the caller must still cope with a name
 * taken before it writes.
 */
#include "publish/long_image/names.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "script/script.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::publish::long_image {
namespace {

constexpr std::size_t kMostCharacters = 60;
constexpr std::string_view kForbidden = "/\\:*?\"<>|";

// The test for c < 0x80 must precede the cast: narrowed to a char, U+012F would become 0x2F and
// pass for "/".
bool replaced(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
         (c < 0x80 && kForbidden.find(static_cast<char>(c)) != std::string_view::npos);
}

// The first characters of the name, each one a file name cannot hold as "-".
std::string cleaned(std::string_view name) {
  std::string out;
  std::size_t taken = 0;
  for (std::size_t at = 0; at < name.size() && taken < kMostCharacters; ++taken) {
    const char32_t c = support::utf8::next(name, at);
    if (replaced(c)) {
      out += '-';
    } else {
      support::utf8::append(out, c);
    }
  }
  return out;
}

std::string_view trim_dots(std::string_view text) {
  const auto first = text.find_first_not_of('.');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of('.') - first + 1);
}

// symlink_status() does not follow links, so a dangling link counts as taken.
bool exists(const std::filesystem::path& path) {
  std::error_code failure;
  return std::filesystem::symlink_status(path, failure).type() !=
             std::filesystem::file_type::not_found ||
         (failure && failure != std::errc::no_such_file_or_directory);
}

}  // namespace

std::string base_name(const document::Document& document) {
  std::optional<std::string> name;
  if (document.path) {
    name = support::utf8::path_text(document.path->stem());
  } else {
    name = script::field(document.text, "title");
  }
  const std::string kept = cleaned(name.value_or(""));
  const std::string_view trimmed = trim_dots(support::unicode::trim(kept));
  return trimmed.empty() ? "Kimbet" : std::string(trimmed);
}

std::string file_name(std::string_view base, std::size_t page, std::size_t count) {
  std::string out(base);
  if (count > 1) {
    const std::string number = std::to_string(page);
    out += '-';
    // Padding keeps names in page order when sorted as text, up to 99 pages: 3 gives "-03", 12
    // gives "-12".
    if (number.size() < 2) out += '0';
    out += number;
  }
  return out + ".png";
}

std::vector<std::filesystem::path> file_names(const std::filesystem::path& folder,
                                              std::string_view base, std::size_t count) {
  std::vector<std::filesystem::path> paths(count);
  // The pages change base together, so a set never mixes bases: with "Note-02.png" taken, two
  // pages become "Note 2-01.png" and "Note 2-02.png".
  for (std::size_t n = 1;; ++n) {
    const std::string named =
        n == 1 ? std::string(base) : std::string(base) + " " + std::to_string(n);
    for (std::size_t i = 0; i < count; ++i) paths[i] = folder / file_name(named, i + 1, count);
    if (std::none_of(paths.begin(), paths.end(), exists)) return paths;
  }
}

}  // namespace kimbet::publish::long_image
