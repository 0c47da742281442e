#pragma once
// The temporary files and folders of our writes. Each has one name form, ".kimbet-" then 8
// random letters or digits then ".tmp", so that what an interrupted write left behind can be
// told apart from everybody else's files; and each is held under an exclusive advisory lock
// (flock) from its creation to its end, so that a live one is told apart from a stale one:
// the system drops the lock of a write whose process died, however it died. A file that a
// writer of its own (the PDF printer) makes beside one is named after it, the name followed
// by a dot and more, and lives as long as the one it is named after is held.

#include <sys/types.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "error/result.h"
#include "filesystem/status.h"

namespace kimbet::filesystem {

// A new name of the form, random each time.
std::string temporary_name();

// True when `name` (one file name, no folder) has the form.
bool is_temporary_name(std::string_view name);

// Creates a file of the form in `folder` (created exclusively, mode 0600, open for reading
// and writing, through the write path's call table of write_ops.h; a taken name is tried
// again with new letters) and takes its lock. Answers the file and its path. Fails with Io.
struct TemporaryFile {
  Descriptor file;
  std::filesystem::path path;
};
Result<TemporaryFile> create_temporary(const std::filesystem::path& folder);

// As create_temporary, a new folder of the form in `parent` with the permission bits `mode`
// less the umask, held locked through `file` (the folder opened). Fails with Io.
Result<TemporaryFile> create_temporary_folder(const std::filesystem::path& parent, mode_t mode);

// One move of a set of new files: a temporary file of the form and the name it is to take,
// both names in one folder.
struct Move {
  std::string temporary;
  std::string name;
};

// The text of a set record: a temporary file of the form, held while the files of a set are
// moved to their names, that lets a sweep finish the moves of a write killed in the middle
// of them.
std::string set_record(std::span<const Move> moves);

// Removes from `folder` the stale temporaries of ours, owned by this user: files and folders
// of the form (a folder with all it holds) that no write holds locked, and the files named
// after one of the form (".kimbet-Ab3dEf9Z.tmp.printing") while no write holds that one.
// A stale set record is done first: each of its temporary files still there is moved to its
// name unless something is there (never replacing), so that a set is whole again. Links,
// anybody else's files and every failure are left alone. Answers how many were removed.
std::size_t sweep_temporaries(const std::filesystem::path& folder);

}  // namespace kimbet::filesystem
