#include "conversion/jobs/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "filesystem/paths.h"
#include "filesystem/read_bytes.h"
#include "filesystem/write.h"
#include "filesystem/write_ops.h"
#include "support/base64.h"
#include "support/utf8.h"

namespace kimbet::conversion::jobs {
namespace {

constexpr std::size_t kMebibyte = 1'048'576;
constexpr std::size_t kDataUrlLimit = 12'582'912;
constexpr std::string_view kPreviewName = "preview.pdf";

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

std::optional<filesystem::Stamp> stamp_if_any(const std::filesystem::path& path) {
  auto stamp = filesystem::stamp(path);
  if (!stamp.ok()) return std::nullopt;
  return std::move(*stamp);
}

// Flushes the file's bytes to the device, through a descriptor of its own: a writer that
// replaced the file at the path (the PDF printer may) left the first descriptor behind.
Status flush(const std::filesystem::path& path) {
  const support::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file || filesystem::write_ops().fsync(file.get()) != 0)
    return error::Error::from_errno(errno);
  return {};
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
  target.path = KIMBET_TRY(filesystem::destination(wanted));
  target.before = stamp_if_any(target.path);
  KIMBET_TRY(check_extension(target.path, format));
  if (document && target.path.lexically_normal() == document->lexically_normal())
    return messages::Message("backend.exportOverwrite");
  return target;
}

Result<Output> Output::create(const Target& target) {
  const std::filesystem::path folder = target.path.parent_path();
  if (folder.empty() || !target.path.has_filename()) return invalid_path();
  filesystem::sweep_temporaries(folder);
  return Output(KIMBET_TRY(filesystem::create_temporary(folder)));
}

Output::~Output() {
  if (!committed_ && !file_.path.empty()) ::unlink(file_.path.c_str());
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
                       const std::filesystem::path& resources_target) {
  if (stamp_if_any(target.path) != target.before) return error::Error::conflict();
  KIMBET_TRY(flush(file_.path));
  if (resources) KIMBET_TRY(resources->keep_as(resources_target));
  if (const Status moved = filesystem::move_synced(file_.path, target.path); !moved.ok()) {
    // A page never stands without its pictures, nor pictures without their page.
    if (resources) {
      std::error_code ignored;
      std::filesystem::remove_all(resources_target, ignored);
    }
    return moved;
  }
  committed_ = true;
  return {};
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
