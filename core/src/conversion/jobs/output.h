#pragma once
// How an export writes its file without ever leaving it half written: the target is
// resolved and stamped before anything is made, the bytes go to a temporary file of the
// file layer beside it (one that a killed export leaves is swept by the next export into that
// folder), and only the commit, after a second stamp shows that nobody else wrote the
// target meanwhile, flushes the temporary file and renames it over the target. An HTML
// export's pictures are written to a temporary folder that the commit renames into place.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "conversion/export_options.h"
#include "conversion/jobs/folder.h"
#include "conversion/jobs/job.h"
#include "error/result.h"
#include "filesystem/stamp.h"
#include "filesystem/temporary.h"

namespace kimbet::conversion::jobs {

// The file an export will write, as it was before the job made anything.
struct Target {
  std::filesystem::path path;               // the real path, links resolved
  std::optional<filesystem::Stamp> before;  // none: no file was there
  std::optional<Folder> preview;            // a PDF preview's own folder
};

// The target of an export to `requested` in `format`, or of a PDF preview without one (a
// new folder in the system's temporary folder, holding "preview.pdf"). Fails with
// "backend.onlyPdf" without a path for any other format, Io when the preview folder cannot
// be made, the errors of filesystem::destination (an existing folder among them),
// "backend.exportExtension" (value extension: the format's, such as "docx") when the last
// name's extension is not the format's in any case, and "backend.exportOverwrite" when the
// target is `document` itself.
Result<Target> output_target(const std::optional<std::filesystem::path>& requested,
                             ExportFormat format,
                             const std::optional<std::filesystem::path>& document);

// The temporary file an export writes to. Removed when dropped unless committed.
class Output {
 public:
  // A temporary file beside the target, after removing the stale ones of killed writes
  // from that folder. Fails with "backend.invalid" (subject "backend.path") for a target
  // without a folder, Io when the file cannot be made.
  static Result<Output> create(const Target& target);

  Output(Output&& other) noexcept
      : file_(std::move(other.file_)), committed_(std::exchange(other.committed_, true)) {}
  Output& operator=(Output&&) = delete;
  ~Output();

  const std::filesystem::path& path() const { return file_.path; }
  // Writes all of `bytes` at the file's end. Fails with Io.
  Status write(std::string_view bytes);

  // The commit: the stage "backend.writing" (so "backend.cancelled" after a cancel);
  // Conflict when the target is not as it was before; the file flushed, then `resources`
  // (when given) renamed to `resources_target`, then the file renamed over the target (the
  // resources folder taken back out when that fails), Io on failure; a preview opened by
  // `preview` and its folder kept by the job; the job's path set to the target.
  template <class Preview>
  Status commit(Job& job, Target& target, std::optional<Folder> resources,
                const std::filesystem::path& resources_target, Preview&& preview);

 private:
  explicit Output(filesystem::TemporaryFile file) : file_(std::move(file)) {}
  Status replace(Target& target, std::optional<Folder> resources,
                 const std::filesystem::path& resources_target);

  filesystem::TemporaryFile file_;
  bool committed_ = false;
};

template <class Preview>
Status Output::commit(Job& job, Target& target, std::optional<Folder> resources,
                      const std::filesystem::path& resources_target, Preview&& preview) {
  KIMBET_TRY(job.stage("backend.writing"));
  KIMBET_TRY(replace(target, std::move(resources), resources_target));
  if (target.preview) {
    KIMBET_TRY(preview(target.path));
    job.preview.with([&](std::optional<Folder>& kept) { kept = std::move(target.preview); });
  }
  job.progress.with([&](Progress& now) { now.path = target.path; });
  return {};
}

// The bytes of the file at `path`, reading at most `limit` + 1 of them: "backend.limit"
// (subject "backend.fileSize", limit "{limit in whole MiB} MiB") when more than `limit`
// came; Io with the system's text when it cannot be opened or read.
Result<std::string> read_limited(const std::filesystem::path& path, std::size_t limit);

// The bytes a data URL carries after its first ";base64,": "backend.invalid" (subject
// "backend.imageData") without that marker or for a payload that is not standard base64,
// "ui.imageLimit" for a payload over 12,582,912 characters.
Result<std::string> data_url_bytes(std::string_view url);

}  // namespace kimbet::conversion::jobs
