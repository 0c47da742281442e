#include "search/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

#include "filesystem/status.h"
#include "platform/environment.h"
#include "search/ignore.h"

namespace kimbet::search {
namespace {

namespace fs = std::filesystem;
using ignore::Rules;
using ignore::Verdict;

// Where a set of rules stands against the walk, to turn an entry's path relative to the
// root into one relative to the rules' own folder.
struct Base {
  std::string lead;      // a folder above the root: the path from it down to the root
  std::size_t skip = 0;  // a walked folder: its relative path's length plus the "/"

  std::string_view relative(std::string_view entry, std::string& buffer) const {
    if (lead.empty()) return entry.substr(skip);
    buffer = lead;
    buffer += '/';
    buffer += entry;
    return buffer;
  }
};

struct Repository {
  Base base;
  Rules exclude;  // .git/info/exclude
  Rules global;   // the user's global excludes file
};

// The rules of one folder, chained to those of the folders above it.
struct Node {
  std::shared_ptr<const Node> parent;
  Base base;
  Rules dot_ignore;  // ".ignore"
  Rules git_ignore;  // ".gitignore", read inside a repository only
  std::shared_ptr<const Repository> repository;
};

bool ignored(const Node& node, std::string_view entry, bool directory) {
  std::string buffer;
  for (const Node* at = &node; at != nullptr; at = at->parent.get()) {
    for (const Rules* rules : {&at->dot_ignore, &at->git_ignore}) {
      if (rules->empty()) continue;
      const Verdict verdict = rules->match(at->base.relative(entry, buffer), directory);
      if (verdict != Verdict::None) return verdict == Verdict::Ignore;
    }
  }
  if (const Repository* repository = node.repository.get()) {
    for (const Rules* rules : {&repository->exclude, &repository->global}) {
      if (rules->empty()) continue;
      const Verdict verdict = rules->match(repository->base.relative(entry, buffer), directory);
      if (verdict != Verdict::None) return verdict == Verdict::Ignore;
    }
  }
  return false;
}

// A whole file's bytes; none when it does not exist or is not a regular file, the
// system's text in `error` when it exists but cannot be read.
std::optional<std::string> read_file(int folder, const char* name, std::string& error) {
  const int file = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    if (errno != ENOENT && errno != ENOTDIR) error = std::strerror(errno);
    return std::nullopt;
  }
  std::optional<std::string> text;
  struct stat status {};
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
    text.emplace();
    char chunk[16384];
    for (;;) {
      const ssize_t got = ::read(file, chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        error = std::strerror(errno);
        text.reset();
        break;
      }
      text->append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(file);
  return text;
}

// The rules of one ignore file, an unreadable one reported into `errors`.
Rules read_rules(int folder, const std::string& folder_text, const char* name,
                 std::deque<WalkItem>& errors) {
  std::string error;
  const auto text = read_file(folder, name, error);
  if (!error.empty()) errors.push_back(WalkError{fs::path(folder_text) / name, error});
  return text ? Rules::parse(*text) : Rules();
}

std::string home_folder(std::string_view below) {
  const auto home = platform::SystemEnvironment().get("HOME");
  return home ? *home + std::string(below) : std::string();
}

// "$XDG_CONFIG_HOME/git/<name>", else "~/.config/git/<name>".
std::string git_config_folder_file(std::string_view name) {
  const auto config = platform::SystemEnvironment().get("XDG_CONFIG_HOME");
  if (config && !config->empty()) return *config + "/git/" + std::string(name);
  return home_folder("/.config/git/" + std::string(name));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The value of a configuration line's right-hand side: quotes and escapes undone, a
// trailing comment dropped.
std::string config_value(std::string_view raw) {
  std::string value;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < raw.size()) {
      const char next = raw[++i];
      value += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else if (!quoted && (c == '#' || c == ';')) {
      break;
    } else {
      value += c;
    }
  }
  return std::string(trim(value));
}

// core.excludesFile as one git configuration file sets it; none when it does not.
std::optional<std::string> excludes_setting(const std::string& file) {
  std::string error;
  const auto text = read_file(AT_FDCWD, file.c_str(), error);
  if (!text) return std::nullopt;
  std::optional<std::string> found;
  bool in_core = false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, newline));
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      in_core =
          lower(trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1))) ==
          "core";
      continue;
    }
    if (!in_core) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || lower(trim(line.substr(0, equals))) != "excludesfile")
      continue;
    found = config_value(line.substr(equals + 1));
  }
  if (found && found->starts_with("~/")) found = home_folder(std::string_view(*found).substr(1));
  return found;
}

// The user's global excludes file for a repository whose ".git" folder is `git_folder`.
std::string global_excludes_file(const std::string& git_folder) {
  std::optional<std::string> chosen;
  for (const std::string& file :
       {git_config_folder_file("config"), home_folder("/.gitconfig"), git_folder + "/config"})
    if (auto setting = excludes_setting(file)) chosen = std::move(setting);
  return chosen ? *chosen : git_config_folder_file("ignore");
}

// A repository whose root is `folder` (open as `descriptor`), with `base` its place.
std::shared_ptr<const Repository> open_repository(int descriptor, const std::string& folder,
                                                  Base base, std::deque<WalkItem>& errors) {
  auto repository = std::make_shared<Repository>();
  repository->base = std::move(base);
  repository->exclude = read_rules(descriptor, folder, ".git/info/exclude", errors);
  const std::string global = global_excludes_file(folder + "/.git");
  repository->global = read_rules(AT_FDCWD, folder, global.c_str(), errors);
  return repository;
}

struct Listed {
  std::string name;
  WalkEntry::Type type = WalkEntry::Type::Other;
  std::optional<std::uint64_t> bytes;
};

WalkEntry::Type type_of(mode_t mode) {
  if (S_ISREG(mode)) return WalkEntry::Type::File;
  if (S_ISDIR(mode)) return WalkEntry::Type::Directory;
  if (S_ISLNK(mode)) return WalkEntry::Type::Link;
  return WalkEntry::Type::Other;
}

struct Frame {
  std::string relative;  // the folder's path relative to the root; "" for the root
  std::vector<Listed> entries;
  std::size_t next = 0;
  std::shared_ptr<const Node> node;  // the rules that apply to the folder's entries
};

}  // namespace

struct Walker::State {
  fs::path root;
  std::string prefix;                 // the root's text ending in "/"
  std::shared_ptr<const Node> above;  // the rules of the folders above the root
  std::vector<Frame> stack;
  std::deque<WalkItem> pending;  // errors to hand out before the next entry
  bool started = false;

  void read_above();
  // Lists the folder `relative` (the root when empty) and pushes its frame; failures go to
  // `pending`. Answers false when the folder could not be listed.
  bool open(const std::string& relative, const std::shared_ptr<const Node>& parent);
};

void Walker::State::read_above() {
  const fs::path absolute = fs::absolute(root).lexically_normal();
  const fs::path start = absolute.has_filename() ? absolute : absolute.parent_path();
  std::vector<fs::path> folders;  // from the top down to the root's parent
  for (fs::path at = start; at.has_relative_path();) {
    at = at.parent_path();
    folders.insert(folders.begin(), at);
  }
  // The nearest folder above the root that holds a repository.
  std::optional<std::size_t> repository_at;
  for (std::size_t i = folders.size(); i-- > 0;) {
    if (filesystem::link_status_of(folders[i] / ".git") ||
        filesystem::link_status_of(folders[i] / ".jj")) {
      repository_at = i;
      break;
    }
  }
  std::shared_ptr<const Repository> repository;
  std::shared_ptr<const Node> chain;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string text = folders[i].string();
    const int descriptor = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) continue;
    Base base{start.lexically_relative(folders[i]).generic_string(), 0};
    if (repository_at == i) repository = open_repository(descriptor, text, base, pending);
    auto node = std::make_shared<Node>();
    node->base = std::move(base);
    node->dot_ignore = read_rules(descriptor, text, ".ignore", pending);
    if (repository) node->git_ignore = read_rules(descriptor, text, ".gitignore", pending);
    ::close(descriptor);
    node->repository = repository;
    node->parent = chain;
    if (!node->dot_ignore.empty() || !node->git_ignore.empty() || !chain ||
        chain->repository != repository)
      chain = std::move(node);
  }
  above = std::move(chain);
}

bool Walker::State::open(const std::string& relative, const std::shared_ptr<const Node>& parent) {
  const std::string folder = relative.empty() ? root.string() : prefix + relative;
  // The root may be reached through a link; a folder inside the walk may not.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (relative.empty() ? 0 : O_NOFOLLOW);
  const int descriptor = ::open(folder.c_str(), flags);
  DIR* listing = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
  if (listing == nullptr) {
    pending.push_back(WalkError{folder, std::strerror(errno)});
    if (descriptor >= 0) ::close(descriptor);
    return false;
  }
  Frame frame;
  frame.relative = relative;
  bool repository = false;
  bool dot_ignore = false;
  bool git_ignore = false;
  errno = 0;
  while (const dirent* raw = ::readdir(listing)) {
    const std::string_view name = raw->d_name;
    if (name.front() == '.') {
      repository = repository || name == ".git" || name == ".jj";
      dot_ignore = dot_ignore || name == ".ignore";
      git_ignore = git_ignore || name == ".gitignore";
      continue;
    }
    Listed entry{std::string(name), WalkEntry::Type::Other, std::nullopt};
    switch (raw->d_type) {
      case DT_DIR:
        entry.type = WalkEntry::Type::Directory;
        break;
      case DT_LNK:
        entry.type = WalkEntry::Type::Link;
        break;
      case DT_REG:
      case DT_UNKNOWN: {
        struct stat status {};
        if (::fstatat(descriptor, raw->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
          entry.type = type_of(status.st_mode);
          if (entry.type == WalkEntry::Type::File)
            entry.bytes = static_cast<std::uint64_t>(status.st_size);
        } else if (raw->d_type == DT_REG) {
          entry.type = WalkEntry::Type::File;
        } else {
          pending.push_back(
              WalkError{prefix + (relative.empty() ? "" : relative + "/") + entry.name,
                        std::strerror(errno)});
          continue;
        }
        break;
      }
      default:
        break;
    }
    frame.entries.push_back(std::move(entry));
    errno = 0;
  }
  if (errno != 0) pending.push_back(WalkError{folder, std::strerror(errno)});

  Base base{std::string(), relative.empty() ? 0 : relative.size() + 1};
  std::shared_ptr<const Repository> found = parent ? parent->repository : nullptr;
  if (repository) found = open_repository(descriptor, folder, base, pending);
  auto node = std::make_shared<Node>();
  node->base = base;
  if (dot_ignore) node->dot_ignore = read_rules(descriptor, folder, ".ignore", pending);
  if (git_ignore && found) node->git_ignore = read_rules(descriptor, folder, ".gitignore", pending);
  ::closedir(listing);
  if (node->dot_ignore.empty() && node->git_ignore.empty() && parent &&
      parent->repository == found) {
    frame.node = parent;
  } else {
    node->parent = parent;
    node->repository = std::move(found);
    frame.node = std::move(node);
  }
  stack.push_back(std::move(frame));
  return true;
}

Walker::Walker(fs::path root) : state_(std::make_unique<State>()) {
  state_->root = std::move(root);
  state_->prefix = state_->root.string();
  if (state_->prefix.empty() || state_->prefix.back() != '/') state_->prefix += '/';
}

Walker::~Walker() = default;
Walker::Walker(Walker&&) noexcept = default;
Walker& Walker::operator=(Walker&&) noexcept = default;

std::optional<WalkItem> Walker::next() {
  State& state = *state_;
  if (!state.started) {
    state.started = true;
    state.read_above();
    state.open(std::string(), state.above);
  }
  for (;;) {
    if (!state.pending.empty()) {
      WalkItem item = std::move(state.pending.front());
      state.pending.pop_front();
      return item;
    }
    if (state.stack.empty()) return std::nullopt;
    Frame& top = state.stack.back();
    if (top.next == top.entries.size()) {
      state.stack.pop_back();
      continue;
    }
    Listed& listed = top.entries[top.next++];
    std::string relative = top.relative.empty() ? listed.name : top.relative + '/' + listed.name;
    const bool directory = listed.type == WalkEntry::Type::Directory;
    if (top.node && ignored(*top.node, relative, directory)) continue;
    WalkEntry entry{state.prefix + relative, listed.type, listed.bytes};
    if (directory) {
      const std::shared_ptr<const Node> node = top.node;  // `top` moves when a frame is pushed
      state.open(relative, node);
    }
    return entry;
  }
}

}  // namespace kimbet::search
