#include "conversion/jobs/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "filesystem/paths.h"
#include "filesystem/read_bytes.h"
#include "filesystem/write.h"
#include "filesystem/write_ops.h"
#include "support/base64.h"
#include "support/rename.h"
#include "support/utf8.h"

namespace kimbet::conversion::jobs {
namespace {

constexpr std::size_t kMebibyte = 1'048'576;
constexpr std::size_t kDataUrlLimit = 12'582'912;
constexpr std::string_view kPreviewName = "preview.pdf";
// After a temporary file's name, the name of the file a writer of its own makes.
constexpr std::string_view kWriterSuffix = ".out";

// The file's extension of each format, in the order of ExportFormat; printing writes none.
constexpr std::array<std::string_view, 6> kExtensions = {"html", "docx", "hwpx", "pdf", "png", ""};

error::Error invalid_path() {
  return messages::Message("backend.invalid").label("subject", "backend.path");
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

Status check_extension(const std::filesystem::path& target, ExportFormat format) {
  const std::string_view expected = kExtensions[static_cast<std::size_t>(format)];
  const std::string name = target.filename().native();
  const std::size_t dot = name.rfind('.');
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  if (dot == std::string::npos || !support::utf8::valid(extension) ||
      ascii_lower(extension) != expected)
    return messages::Message("backend.exportExtension").value("extension", expected);
  return {};
}

// The stamp of what stands at `name` in `folder`, a link's own; none when nothing does.
std::optional<filesystem::Stamp> entry_stamp(int folder, const std::string& name,
                                             struct stat* status = nullptr) {
  struct stat found {};
  if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (status) *status = found;
  return filesystem::stamp_of(found);
}

error::Error last_error() {
  return error::Error::from_errno(errno);
}

Status sync(int fd) {
  while (filesystem::write_ops().fsync(fd) != 0)
    if (errno != EINTR) return last_error();
  return {};
}

// Gives the file `name` in `folder` its permission bits and flushes its bytes to the device,
// through a descriptor of its own: a writer that replaced the file at the path (the PDF
// printer does) left the first descriptor behind.
Status finish_file(int folder, const std::string& name, mode_t mode) {
  const support::Descriptor file(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!file || ::fchmod(file.get(), mode) != 0) return last_error();
  return sync(file.get());
}

// "image-{n}.{extension}", as the pictures of an HTML export are named.
bool exported_picture_name(std::string_view name) {
  constexpr std::string_view kPrefix = "image-";
  const std::size_t dot = name.rfind('.');
  if (!name.starts_with(kPrefix) || dot == std::string_view::npos || dot == kPrefix.size())
    return false;
  const std::string_view number = name.substr(kPrefix.size(), dot - kPrefix.size());
  if (number.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  return extension == "png" || extension == "jpg" || extension == "gif" || extension == "webp";
}

// True when the open folder holds nothing but regular files named as an export's pictures.
bool holds_only_exported_pictures(int opened) {
  const int listed = ::dup(opened);
  if (listed < 0) return false;
  DIR* entries = ::fdopendir(listed);
  if (!entries) {
    ::close(listed);
    return false;
  }
  bool only = true;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    if (!exported_picture_name(name) ||
        ::fstatat(opened, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode)) {
      only = false;
      break;
    }
  }
  ::closedir(entries);
  return only;
}

// The page's earlier pictures, moved out of the way under a temporary name and held locked,
// so that no sweep takes them while they may still have to go back.
struct SetAside {
  support::Descriptor folder;  // the pictures' folder; none when there was none
  std::string name;
};

// Sets aside the folder `name` in `folder` when it holds only an export's pictures, owned by
// this user; nothing when no entry has that name. Fails with Io "File exists" for anything
// else at the name (a link, a file, a folder of other things) and for a folder another
// export is setting aside.
Result<SetAside> set_aside(int folder, const std::string& name) {
  SetAside aside;
  aside.folder = support::Descriptor(
      ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!aside.folder) {
    struct stat status {};
    if (errno == ENOENT && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      return SetAside{};
    return error::Error::from_errno(EEXIST);
  }
  struct stat status {};
  if (::fstat(aside.folder.get(), &status) != 0 || status.st_uid != ::geteuid() ||
      !holds_only_exported_pictures(aside.folder.get()) ||
      ::flock(aside.folder.get(), LOCK_EX | LOCK_NB) != 0)
    return error::Error::from_errno(EEXIST);
  aside.name = filesystem::temporary_name();
  if (const std::error_code failure = support::rename_apart(folder, name, folder, aside.name))
    return error::Error::from_io_error(failure);
  return aside;
}

void put_back(int folder, const SetAside& aside, const std::string& name) {
  if (aside.folder) (void)::renameat(folder, aside.name.c_str(), folder, name.c_str());
}

}  // namespace

Result<Target> output_target(const std::optional<std::filesystem::path>& requested,
                             ExportFormat format,
                             const std::optional<std::filesystem::path>& document) {
  Target target;
  std::filesystem::path wanted;
  if (requested) {
    wanted = *requested;
  } else {
    if (format != ExportFormat::Pdf) return messages::Message("backend.onlyPdf");
    target.preview = KIMBET_TRY(Folder::create_in_temporary());
    wanted = target.preview->path() / kPreviewName;
  }
  target.path = KIMBET_TRY(filesystem::destination_entry(wanted));
  if (auto status = filesystem::link_status_of(target.path))
    target.before = filesystem::stamp_of(*status);
  KIMBET_TRY(check_extension(target.path, format));
  if (document && target.path.lexically_normal() == document->lexically_normal())
    return messages::Message("backend.exportOverwrite");
  return target;
}

std::string resources_name(const Target& target) {
  return support::utf8::lossy(target.path.stem().native()) + "-resources";
}

Result<Output> Output::create(const Target& target) {
  const std::filesystem::path folder = target.path.parent_path();
  if (folder.empty() || !target.path.has_filename()) return invalid_path();
  filesystem::Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return last_error();
  filesystem::sweep_temporaries(folder);
  return Output(std::move(opened), KIMBET_TRY(filesystem::create_temporary(folder)));
}

Output::~Output() {
  if (!folder_) return;
  for (const std::string& name : {file_.path.filename().native(), writer_name()})
    if (name != placed_) ::unlinkat(folder_.get(), name.c_str(), 0);
}

std::string Output::writer_name() const {
  return file_.path.filename().native() + std::string(kWriterSuffix);
}

std::filesystem::path Output::writer_path() const {
  return file_.path.parent_path() / writer_name();
}

Status Output::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote =
        filesystem::write_ops().write(file_.file.get(), bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return error::Error::from_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

Status Output::replace(Target& target, std::optional<Folder> resources,
                       std::string_view resources_name) {
  const int folder = folder_.get();
  const std::string name = target.path.filename().native();
  struct stat replaced {};
  const std::optional<filesystem::Stamp> now = entry_stamp(folder, name, &replaced);
  if (now != target.before) return error::Error::conflict();
  struct stat written {};
  const bool by_writer =
      ::fstatat(folder, writer_name().c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(written.st_mode);
  const std::string from = by_writer ? writer_name() : file_.path.filename().native();
  KIMBET_TRY(finish_file(folder, from, filesystem::written_mode(now ? &replaced : nullptr)));

  // A page never stands without its pictures, nor pictures without their page.
  const std::string pictures(resources_name);
  SetAside earlier;
  if (!pictures.empty()) {
    // Without pictures of its own, the page leaves alone what it cannot take for its last.
    Result<SetAside> found = set_aside(folder, pictures);
    if (found.ok())
      earlier = std::move(found).value();
    else if (resources)
      return std::move(found).error();
  }
  const std::string made = resources ? resources->path().filename().native() : std::string();
  if (resources) {
    if (const std::error_code failure = support::rename_apart(folder, made, folder, pictures)) {
      put_back(folder, earlier, pictures);
      return error::Error::from_io_error(failure);
    }
  }
  if (filesystem::write_ops().renameat(folder, from.c_str(), folder, name.c_str()) != 0) {
    const error::Error failure = last_error();
    if (resources) (void)::renameat(folder, pictures.c_str(), folder, made.c_str());
    put_back(folder, earlier, pictures);
    return failure;
  }
  placed_ = from;
  if (resources) resources->kept();
  if (earlier.folder) {
    std::error_code ignored;
    std::filesystem::remove_all(file_.path.parent_path() / earlier.name, ignored);
  }
  return sync(folder);
}

Result<std::string> read_limited(const std::filesystem::path& path, std::size_t limit) {
  const filesystem::reading::OpenFile opened =
      KIMBET_TRY(filesystem::reading::open_regular(path, invalid_path()));
  std::string bytes = KIMBET_TRY(filesystem::reading::read_up_to(opened.file.get(), limit + 1));
  if (bytes.size() > limit)
    return messages::Message("backend.limit")
        .label("subject", "backend.fileSize")
        .value("limit", std::to_string(limit / kMebibyte) + " MiB");
  return bytes;
}

Result<std::string> data_url_bytes(std::string_view url) {
  constexpr std::string_view kMarker = ";base64,";
  const auto bad = [] {
    return messages::Message("backend.invalid").label("subject", "backend.imageData");
  };
  const std::size_t marker = url.find(kMarker);
  if (marker == std::string_view::npos) return bad();
  const std::string_view payload = url.substr(marker + kMarker.size());
  if (payload.size() > kDataUrlLimit) return messages::Message("ui.imageLimit");
  std::optional<std::string> bytes = support::base64_decode(payload);
  if (!bytes) return bad();
  return std::move(*bytes);
}

}  // namespace kimbet::conversion::jobs
