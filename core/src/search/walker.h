#pragma once
// search::Walker: every entry below a folder, the way a version-control-aware tool sees
// the folder. Entries whose names begin with "." are passed over (so ".git" and ".jj" are
// never entered), links are yielded but never followed, and ignored entries (and whatever
// lies in an ignored folder) are left out. The rules, of search/ignore.h, come from:
// - ".ignore" files, in the walked folders and in every folder above the root;
// - inside a repository only (a folder at or above that holds a ".git" or ".jj" entry):
//   ".gitignore" files, in the walked folders and in the folders above the root up to the
//   repository's, the repository's ".git/info/exclude", and the user's global excludes
//   file (core.excludesFile of the user's or the repository's git configuration, else
//   "git/ignore" in $XDG_CONFIG_HOME or ~/.config).
// For one path the deepest folder's files decide first (".ignore" before ".gitignore"),
// then the exclude file, then the global one.
//
// Entries come in the order the system lists each folder, a folder's contents right after
// the folder. The walk keeps its own stack (no recursion, no open folders between calls),
// so any depth is walked; a folder too deep for the system to open is an error item.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kimbet::search {

struct WalkEntry {
  enum class Type { File, Directory, Link, Other };
  std::filesystem::path path;  // the root joined with the entry's relative path
  Type type = Type::Other;     // of the entry itself; a link's target is never looked at
  // A regular file's size in bytes; none for other types and when it cannot be read.
  std::optional<std::uint64_t> bytes;
};

// Something the walk could not read: a folder that cannot be listed, an ignore file that
// cannot be read. The walk goes on past it.
struct WalkError {
  std::filesystem::path path;
  std::string text;  // the system's description
};

using WalkItem = std::variant<WalkEntry, WalkError>;

class Walker {
 public:
  // Prepares a walk of `root` (read lazily by `next`): looks for the repository and reads
  // the ignore files of the folders above it.
  explicit Walker(std::filesystem::path root);
  ~Walker();
  Walker(Walker&&) noexcept;
  Walker& operator=(Walker&&) noexcept;

  // The next item, or none when the walk has ended. The root itself is not an item; a
  // root that cannot be listed gives one error item.
  std::optional<WalkItem> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kimbet::search
