/*
 * Compares the editor's text with the committed text of the same file through a chain of git runs,
 * where each step needs the one before. rev-parse gives the repository's root and the folder's
 * prefix; from these comes the file's path relative to the root, which both status and show are
 * asked about. The output of show, with its line ends folded for a CRLF document, is the old side
 * of the difference. Errors of the runner end the review at once, while a missing git or
 * repository gives an answer with only a message and the revision.
 */
#include "git/review.h"

#include <array>
#include <set>
#include <vector>

#include <fmt/core.h>

#include "conflicts/difference.h"
#include "git/git.h"
#include "support/utf8.h"

namespace kimbet::git {
namespace {

// The same figure as kOutputLimit, 20 × 1024 × 1024; a text of exactly this many bytes still
// passes.
constexpr std::uint64_t kMostEditorBytes = 20'971'520;

// A line without the carriage returns at its end.
std::string_view trimmed(std::string_view line) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Every CR LF pair as one line feed.
std::string folded(std::string_view text) {
  // Only a CR directly before a LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out.push_back(text[i]);
  return out;
}

Review unavailable(const document::Document& copy, std::string key) {
  Review out;
  out.message = messages::Message(std::move(key));
  out.revision = copy.revision;
  return out;
}

// The names of the filter drivers that the repository's configuration sets, from entries
// "filter.{driver}.{key}\n{value}" ended by NUL (a driver's name may hold dots and line
// feeds; its key holds neither).
std::set<std::string> filter_drivers(std::string_view listed) {
  constexpr std::string_view kSection = "filter.";
  std::set<std::string> out;
  while (!listed.empty()) {
    const std::size_t end = listed.find('\0');
    const std::string_view entry = listed.substr(0, end);
    listed.remove_prefix(end == std::string_view::npos ? listed.size() : end + 1);
    const std::string_view name = entry.substr(0, entry.find('\n'));
    // The last dot ends the driver, so "filter.a.b.clean" gives "a.b". In "filter.clean" the last
    // dot is at 6, inside the section's own 7 characters, so there is no driver to take.
    const std::size_t key = name.rfind('.');
    if (!name.starts_with(kSection) || key == std::string_view::npos || key < kSection.size())
      continue;
    out.emplace(name.substr(kSection.size(), key - kSection.size()));
  }
  return out;
}

// Settings for one run that switch every filter driver of the repository off. They go
// through the environment, so no driver's name can be read as an argument.
Result<std::vector<std::string>> without_filters(const std::filesystem::path& root) {
  constexpr std::array<std::string_view, 4> kListing = {"config", "-z", "--get-regexp",
                                                        "^filter\\."};
  const auto listed = KIMBET_TRY(git(root, kListing));
  std::vector<std::string> settings;
  // git config exits with a failure status when nothing matches; there is then no driver to switch
  // off.
  if (!listed || !listed->success) return settings;
  std::size_t count = 0;
  for (const std::string& driver : filter_drivers(listed->text)) {
    // Emptying the commands is not enough: git fails on a required driver that has no command.
    for (const auto& [key, value] :
         {std::pair{"clean", ""}, {"process", ""}, {"required", "false"}}) {
      // git reads the numbered pairs from 0 up to GIT_CONFIG_COUNT, so the numbers may have no
      // gap: two drivers give pairs 0 to 5 and a count of 6.
      settings.push_back(fmt::format("GIT_CONFIG_KEY_{}=filter.{}.{}", count, driver, key));
      settings.push_back(fmt::format("GIT_CONFIG_VALUE_{}={}", count, value));
      ++count;
    }
  }
  settings.push_back(fmt::format("GIT_CONFIG_COUNT={}", count));
  return settings;
}

}  // namespace

std::optional<Repository> root_and_prefix(std::string_view printed) {
  const std::size_t end = printed.find('\n');
  // "/r\na/b/\n" gives the root "/r" and the prefix "a/b/". For the root itself git prints an
  // empty second line, and the prefix is empty.
  const std::string_view first = trimmed(printed.substr(0, end));
  if (first.empty()) return std::nullopt;
  std::string_view second;
  if (end != std::string_view::npos) {
    const std::string_view rest = printed.substr(end + 1);
    second = trimmed(rest.substr(0, rest.find('\n')));
  }
  return Repository{std::filesystem::path(first), std::string(second)};
}

Result<Review> review(const document::Document& copy) {
  if (!copy.path) return unavailable(copy, "backend.saveFirst");
  if (copy.text.bytes() > kMostEditorBytes)
    return messages::Message("backend.limit").value("subject", "Git").value("limit", "20 MiB");
  const std::filesystem::path& path = *copy.path;
  if (!path.has_parent_path() || !path.has_filename() || path.filename() == "." ||
      path.filename() == "..")
    return messages::Message("backend.invalid").label("subject", "backend.path");

  constexpr std::array<std::string_view, 3> kFind = {"rev-parse", "--show-toplevel",
                                                     "--show-prefix"};
  const auto found = KIMBET_TRY(git(path.parent_path(), kFind));
  if (!found) return unavailable(copy, "backend.gitMissing");
  const std::optional<Repository> repository =
      found->success ? root_and_prefix(found->text) : std::nullopt;
  if (!repository) return unavailable(copy, "backend.gitNotRepo");
  const std::string place = repository->prefix + support::utf8::lossy(path.filename().native());

  const std::vector<std::string> settings = KIMBET_TRY(without_filters(repository->root));
  // After "--" a file name that begins with a dash is still read as a path.
  const std::array<std::string_view, 5> status_arguments = {
      "status", "--porcelain=v1", "--untracked-files=normal", "--", place};
  const auto status = KIMBET_TRY(git(repository->root, status_arguments, settings));
  const std::string head = "HEAD:" + place;
  const std::array<std::string_view, 4> show_arguments = {"show", "--no-ext-diff", "--no-textconv",
                                                          head};
  const auto shown = KIMBET_TRY(git(repository->root, show_arguments));

  Review out;
  out.available = true;
  out.status = status ? status->text : "";
  if (out.status.empty()) out.message = messages::Message("backend.gitClean");
  // For a file that HEAD does not have, show fails; the old side is then empty and the whole
  // editor text counts as new.
  std::string committed = shown && shown->success ? shown->text : "";
  // The editor holds a file's CR LF pairs as line feeds; so is the committed text compared.
  if (copy.eol == "CRLF") committed = folded(committed);
  conflicts::Difference compared = conflicts::difference(committed, copy.text.to_string());
  out.diff = std::move(compared.text);
  out.revision = copy.revision;
  out.truncated = compared.truncated;
  return out;
}

}  // namespace kimbet::git
