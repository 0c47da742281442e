#include "platform/gio/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <glib.h>

#include "support/descriptor.h"
#include "support/percent.h"
#include "support/rename.h"

namespace kimbet::platform::gio {
namespace {

using support::Descriptor;

// Where an item goes: the "files" and "info" folders of a Trash folder, and the origin its
// record gives.
struct Place {
  Descriptor files;
  Descriptor info;
  std::string origin;
};

constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string system_text(int number) {
  return std::error_code(number, std::generic_category()).message();
}

error::Error refused(const TrashItem& item, std::string detail) {
  return error::Error::io_at("ui.delete", item.path, std::move(detail));
}

error::Error refused_at(const TrashItem& item, const std::filesystem::path& where, int number) {
  return refused(item, where.string() + ": " + system_text(number));
}

// The folder `name` in `parent` (at `where`), made 0700 when missing; never through a link.
Result<Descriptor> folder_in(const TrashItem& item, int parent, const std::filesystem::path& where,
                             const std::string& name) {
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
    return refused_at(item, where / name, errno);
  Descriptor folder(::openat(parent, name.c_str(), kFolder | O_NOFOLLOW));
  if (!folder) return refused_at(item, where / name, errno);
  return folder;
}

// The same, refused unless it is the user's own: a folder someone else made there would
// see every item that goes in.
Result<Descriptor> own_folder_in(const TrashItem& item, int parent,
                                 const std::filesystem::path& where, const std::string& name) {
  auto folder = folder_in(item, parent, where, name);
  if (!folder.ok()) return folder;
  struct stat status {};
  if (::fstat(folder->get(), &status) != 0) return refused_at(item, where / name, errno);
  if (status.st_uid != ::geteuid())
    return refused(item, (where / name).string() + ": the Trash folder is not the user's");
  return folder;
}

Result<Place> place_in(const TrashItem& item, int trash, const std::filesystem::path& where,
                       std::string origin) {
  auto files = KIMBET_TRY(folder_in(item, trash, where, "files"));
  auto info = KIMBET_TRY(folder_in(item, trash, where, "info"));
  return Place{std::move(files), std::move(info), std::move(origin)};
}

// Where the folder holding the item stands now: its descriptor knows, where /proc tells it.
std::filesystem::path real_folder_of(const TrashItem& item) {
  std::error_code failure;
  auto real =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(item.folder), failure);
  return failure ? item.path.parent_path() : real;
}

// The top folder of the file system holding `folder`: the last one up on its device.
std::filesystem::path top_folder_of(std::filesystem::path folder, dev_t device) {
  for (auto parent = folder.parent_path(); parent != folder; parent = folder.parent_path()) {
    struct stat status {};
    if (::stat(parent.c_str(), &status) != 0 || status.st_dev != device) break;
    folder = parent;
  }
  return folder;
}

// The Trash of the item's own file system, with the item's origin relative to its top.
Result<Place> volume_place(const TrashItem& item) {
  struct stat status {};
  if (::fstat(item.folder, &status) != 0) return refused(item, system_text(errno));
  const auto folder = real_folder_of(item);
  const auto top = top_folder_of(folder, status.st_dev);
  const std::string origin = (folder / item.name).lexically_relative(top).string();
  Descriptor top_fd(::open(top.c_str(), kFolder));
  if (!top_fd) return refused_at(item, top, errno);

  const std::string uid = std::to_string(::geteuid());
  // A shared ".Trash" counts only as a real sticky folder, where no user can take another's
  // folder away; failing that, or a folder of ours in it, the Trash is ".Trash-$uid".
  Descriptor shared(::openat(top_fd.get(), ".Trash", kFolder | O_NOFOLLOW));
  struct stat shared_status {};
  if (shared && ::fstat(shared.get(), &shared_status) == 0 &&
      (shared_status.st_mode & S_ISVTX) != 0) {
    if (auto own = own_folder_in(item, shared.get(), top / ".Trash", uid); own.ok())
      return place_in(item, own->get(), top / ".Trash" / uid, origin);
  }
  const auto own = KIMBET_TRY(own_folder_in(item, top_fd.get(), top, ".Trash-" + uid));
  return place_in(item, own.get(), top / (".Trash-" + uid), origin);
}

// The user's Trash when the item is on its file system, else the item's file system's own.
Result<Place> place_for(const TrashItem& item, dev_t device) {
  const std::filesystem::path data = g_get_user_data_dir();
  std::error_code failure;
  std::filesystem::create_directories(data, failure);
  if (failure) return refused(item, data.string() + ": " + failure.message());
  const auto trash = data / "Trash";
  if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) return refused_at(item, trash, errno);
  Descriptor trash_fd(::open(trash.c_str(), kFolder));
  struct stat status {};
  if (!trash_fd || ::fstat(trash_fd.get(), &status) != 0) return refused_at(item, trash, errno);
  if (status.st_dev != device) return volume_place(item);
  return place_in(item, trash_fd.get(), trash, item.path.string());
}

// "a.md", "a.2.md", "a.3.md", …: the item's name in the Trash at the given try, the
// extension kept last.
std::string name_at(const std::string& name, unsigned attempt) {
  if (attempt == 1) return name;
  const std::filesystem::path path(name);
  return path.stem().string() + "." + std::to_string(attempt) + path.extension().string();
}

// The item's record: where it came from, escaped as the path of a URI, and when it went (the
// local time, to the second).
std::string record_of(const std::string& origin) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + support::percent_encode(origin, "!$&'()*+,;=:@/") +
         "\nDeletionDate=" + date + "\n";
}

// Writes all of `bytes` and makes them durable; false with errno set.
bool write_durably(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ::fsync(fd) == 0;
}

}  // namespace

Status Trash::trash(const TrashItem& item) {
  // Anything but one name would be looked up through folders the descriptor does not hold.
  if (item.name.empty() || item.name == "." || item.name == ".." ||
      item.name.find('/') != std::string::npos)
    return refused(item, system_text(EINVAL));
  struct stat status {};
  if (::fstatat(item.folder, item.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return refused(item, system_text(errno));
  const Place place = KIMBET_TRY(place_for(item, status.st_dev));
  const std::string record = record_of(place.origin);

  for (unsigned attempt = 1;; ++attempt) {
    const std::string name = name_at(item.name, attempt);
    const std::string info = name + ".trashinfo";
    Descriptor file(
        ::openat(place.info.get(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file && errno == EEXIST) continue;
    if (!file) return refused(item, "info/" + info + ": " + system_text(errno));
    if (!write_durably(file.get(), record)) {
      const int failure = errno;
      ::unlinkat(place.info.get(), info.c_str(), 0);
      return refused(item, "info/" + info + ": " + system_text(failure));
    }
    const std::error_code moved =
        support::rename_apart(item.folder, item.name, place.files.get(), name);
    if (!moved) return {};
    ::unlinkat(place.info.get(), info.c_str(), 0);
    if (moved != std::errc::file_exists) return refused(item, moved.message());
  }
}

}  // namespace kimbet::platform::gio
