/*
 * Turns paths as given into real ones, ready to be compared or written to. canonical rests on
 * passable before the system call and on plain after it, and both destination functions rest on
 * canonical. destination resolves the whole path when its stat succeeds; otherwise it hands over
 * to destination_entry, which resolves the parent and keeps the last name as given. within
 * compares names alone, so links and ".." must be resolved before its arguments arrive.
 */
#include "filesystem/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

bool ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i], b = prefix[i];
    // Setting bit 0x20 folds letters but also pairs other characters, such as "@" with "`", hence
    // the letter test.
    if (a != b && !(ascii_letter(a) && (a | 0x20) == (b | 0x20))) return false;
  }
  return true;
}

messages::Message invalid(std::string subject) {
  return messages::Message("backend.invalid").label("subject", std::move(subject));
}

}  // namespace

Status passable(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return error::Error::from_errno(EINVAL);
  return {};
}

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return error::Error::from_errno(errno);
  return plain(std::filesystem::path(real.get()));
}

std::filesystem::path plain(std::filesystem::path path) {
  const std::string_view text = path.native();
  constexpr std::string_view kVerbatim = "\\\\?\\";
  if (!support::utf8::valid(text) || !text.starts_with(kVerbatim)) return path;
  const std::string_view rest = text.substr(kVerbatim.size());
  // After the prefix Windows takes "/", "." and ".." literally; without it they would be
  // separators and steps, so such paths keep the prefix.
  if (rest.find('/') != std::string_view::npos) return path;
  for (std::size_t from = 0;;) {
    const auto end = rest.find('\\', from);
    const auto segment = rest.substr(from, end == std::string_view::npos ? end : end - from);
    if (segment == "." || segment == "..") return path;
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  if (starts_ignoring_case(rest, "UNC\\")) {
    const std::string_view share = rest.substr(4);
    const auto slash = share.find('\\');
    // "UNC\srv\share" leaves "srv\share" with the backslash at 3 and gives "\\srv\share";
    // "UNC\srv" names no share and stays unchanged.
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == share.size() ||
        share[slash + 1] == '\\')
      return path;
    return std::filesystem::path("\\\\" + std::string(share));
  }
  // "C:x" is left alone, since without the prefix it would depend on the drive's current folder.
  if (rest.size() >= 2 && ascii_letter(rest[0]) && rest[1] == ':' &&
      (rest.size() == 2 || rest[2] == '\\'))
    return std::filesystem::path(std::string(rest));
  return path;
}

bool within(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // Root "/a/" iterates as "/", "a" and an empty part, which must not count, or "/a/b" would
    // fall outside it.
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

Result<std::filesystem::path> destination(const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return invalid("backend.path");
    return filesystem::canonical(path);
  }
  return destination_entry(path);
}

Result<std::filesystem::path> destination_entry(const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  struct stat status {};
  // A link to a folder passes, as lstat sees the link itself; a failed lstat is no error here,
  // since a new file has no entry yet.
  if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return invalid("backend.path");
  if (!path.has_parent_path() || path.parent_path() == path) return invalid("backend.path");
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return invalid("ui.imageName");
  const auto parent = KIMBET_TRY(filesystem::canonical(path.parent_path()));
  return parent / name;
}

}  // namespace kimbet::filesystem
