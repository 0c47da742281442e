/*
 * Turns a theme's name into a folder name and creates that folder with a manifest and a starter
 * sheet. The parent folder comes first, then a free name is claimed, and the files are written
 * only into the folder just claimed.
 */
#include "themes/duplicate.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "filesystem/write.h"
#include "support/utf8.h"
#include "themes/checks.h"

namespace kimbet::themes {
namespace {

constexpr std::size_t kFolderCharacters = 40;
constexpr int kLastNumber = 99;
constexpr std::string_view kStarterSheet =
    "/* Styles for the writing surface. Selectors are scoped to it. */\n"
    "h1 {\n  letter-spacing: -0.01em;\n}\n";

}  // namespace

std::string folder_name(std::string_view name) {
  const std::string text = support::utf8::lossy(name);
  std::string made;
  // The condition advances at, so begin to at spans the character just decoded and a multibyte
  // letter is copied whole.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = at;
    if (is_letter_or_digit(support::utf8::next(text, at)))
      made.append(text, begin, at - begin);
    else
      made += '-';
  }
  // "My Theme!" has become "My-Theme-" here and leaves as "My-Theme".
  const std::size_t first = made.find_first_not_of('-');
  if (first == std::string::npos) return "theme";
  const std::string_view trimmed =
      std::string_view(made).substr(first, made.find_last_not_of('-') + 1 - first);
  // Counted in characters, so the cut never splits one. It comes after the trimming, so a "-" may
  // end the result.
  std::size_t cut = 0;
  for (std::size_t count = 0; cut < trimmed.size() && count < kFolderCharacters; ++count)
    support::utf8::next(trimmed, cut);
  return std::string(trimmed.substr(0, cut));
}

Result<std::string> duplicate(const std::filesystem::path& data, std::string_view name,
                              const std::map<std::string, std::string>& tokens) {
  const std::filesystem::path themes = data / "themes";
  std::error_code failure;
  std::filesystem::create_directories(themes, failure);
  if (failure) return error::Error::from_io_error(failure);

  const std::string base = folder_name(name);
  std::filesystem::path folder;
  for (int n = 1; folder.empty(); ++n) {
    if (n > kLastNumber) return messages::Message("backend.nameTaken").value("name", base);
    const std::filesystem::path candidate =
        themes / (n == 1 ? base : fmt::format("{}-{}", base, n));
    // mkdir tests and claims the name in one step, so two callers cannot both get the same folder.
    // Only EEXIST moves on to the next number.
    if (::mkdir(candidate.c_str(), 0777) == 0)
      folder = candidate;
    else if (errno != EEXIST)
      return error::Error::from_errno(errno);
  }

  const nlohmann::json manifest = {{"dark", false}, {"name", name}, {"tokens", tokens}};
  // With the replace handler, bytes that are not UTF-8 are substituted; the default handler would
  // throw.
  const std::string text = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  KIMBET_TRY(filesystem::atomic_write(folder / "theme.json", text, false));
  KIMBET_TRY(filesystem::atomic_write(folder / "theme.css", kStarterSheet, false));
  return support::utf8::path_text(folder.filename());
}

}  // namespace kimbet::themes
