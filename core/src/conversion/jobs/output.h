#pragma once
// How an export writes its file without ever leaving it half written: the target is
// resolved and stamped before anything is made, the bytes go to a temporary file of the
// file layer beside it (what a killed export leaves is swept by the next export into that
// folder), and only the commit, after a second stamp shows that nobody else wrote the
// target meanwhile, flushes the temporary file and renames it over the target. Everything
// after the target is chosen goes through its folder's descriptor and never follows the
// chosen name: a link standing there is replaced itself. An HTML export's pictures are
// written to a temporary folder that the commit renames into place beside the page, in
// place of the folder of the page's last export.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/export_options.h"
#include "conversion/jobs/folder.h"
#include "conversion/jobs/job.h"
#include "error/result.h"
#include "filesystem/stamp.h"
#include "filesystem/status.h"
#include "filesystem/temporary.h"

namespace kimbet::conversion::jobs {

// The file an export will write, as it was before the job made anything.
struct Target {
  std::filesystem::path path;               // the name as chosen, in its real folder
  std::optional<filesystem::Stamp> before;  // of what stands at the name; none: nothing
  std::optional<Folder> preview;            // a PDF preview's own folder
};

// The target of an export to `requested` in `format`, or of a PDF preview without one (a
// new folder in the system's temporary folder, holding "preview.pdf"). Fails with
// "backend.onlyPdf" without a path for any other format, Io when the preview folder cannot
// be made, the errors of filesystem::destination_entry (an existing folder among them),
// "backend.exportExtension" (value extension: the format's, such as "docx") when the last
// name's extension is not the format's in any case, and "backend.exportOverwrite" when the
// target is `document` itself.
Result<Target> output_target(const std::optional<std::filesystem::path>& requested,
                             ExportFormat format,
                             const std::optional<std::filesystem::path>& document);

// The name of the folder of an HTML page's pictures beside the page: the page's file name
// without its extension (bytes that are not UTF-8 as U+FFFD), then "-resources".
std::string resources_name(const Target& target);

// The temporary file an export writes to. Removed when dropped unless committed.
class Output {
 public:
  // A temporary file beside the target, after removing the stale temporaries of killed
  // writes from that folder. Fails with "backend.invalid" (subject "backend.path") for a
  // target without a folder, Io when the folder cannot be opened or the file made.
  static Result<Output> create(const Target& target);

  Output(Output&&) noexcept = default;
  Output& operator=(Output&&) = delete;
  ~Output();

  const std::filesystem::path& path() const { return file_.path; }
  // Where a writer that makes its own file (the PDF printer, which replaces what stands at
  // its path and keeps its own temporaries beside it) writes: a name made after the
  // temporary file's, so the sweeps count it as live while the export runs. When a file is
  // there at the commit, it is what the commit places, in place of the bytes written.
  std::filesystem::path writer_path() const;
  // Writes all of `bytes` at the file's end. Fails with Io.
  Status write(std::string_view bytes);

  // The commit: the stage "backend.writing" (so "backend.cancelled" after a cancel);
  // Conflict when what stands at the target's name is not as it was before; the file given
  // the permission bits of the regular file it replaces, or those of a new file
  // (filesystem::written_mode), and flushed; then the pictures: the page's earlier folder
  // `resources_name` beside it set aside when it holds nothing but pictures an export
  // wrote ("image-{n}.{extension}"; anything else there fails with Io "File exists" when
  // `resources` is given, and is left alone otherwise), and `resources` (when given)
  // renamed to that name; then the file renamed over the target's
  // name (the pictures put back as they were when that fails), Io on failure, and the
  // earlier folder removed; a preview opened by `preview` and its folder kept by the job;
  // the job's path set to the target.
  template <class Preview>
  Status commit(Job& job, Target& target, std::optional<Folder> resources,
                std::string_view resources_name, Preview&& preview);

 private:
  Output(filesystem::Descriptor folder, filesystem::TemporaryFile file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  Status replace(Target& target, std::optional<Folder> resources, std::string_view resources_name);
  std::string writer_name() const;

  filesystem::Descriptor folder_;  // the target's folder; none once moved from
  filesystem::TemporaryFile file_;
  std::string placed_;  // the name the commit moved over the target; empty before
};

template <class Preview>
Status Output::commit(Job& job, Target& target, std::optional<Folder> resources,
                      std::string_view resources_name, Preview&& preview) {
  KIMBET_TRY(job.stage("backend.writing"));
  KIMBET_TRY(replace(target, std::move(resources), resources_name));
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
