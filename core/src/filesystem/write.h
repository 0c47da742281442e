#pragma once
// Safe writing: every file the core replaces is written to a temporary file in the same
// folder, flushed to the device and renamed over the target, so the target holds either
// its old bytes or all of the new ones. Document files are first checked against the
// stamp and digest remembered from the last read or write, so a file another program
// changed meanwhile is never overwritten.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.h"
#include "filesystem/conflict_log.h"
#include "filesystem/stamp.h"
#include "support/encoding.h"

namespace kimbet::filesystem {

// What the disk is verified against; every member is optional and borrowed.
struct Expected {
  const Stamp* stamp = nullptr;            // none: no file existed when it was read
  std::optional<std::string_view> digest;  // none: the file was over kDigestLimit
  ConflictLog* log = nullptr;              // the conflict log; none: no log line
};

// What a write leaves on disk.
struct Written {
  // SHA-256 of the bytes written; none when the text was over kDigestLimit bytes.
  std::optional<std::string> digest;
  // The stamp of the file written, taken from its descriptor right after the rename (the
  // rename itself sets the status-change time), so a later write by another program is
  // never mistaken for this one.
  Stamp stamp;
};

// A text as the pieces a rope holds it in; each piece is valid UTF-8 of whole characters.
using Pieces = std::span<const std::string_view>;

// Replaces `path` with `text`: checks the disk against `expected` ("before writing"),
// refuses a target that is not a regular file ("backend.invalid", subject
// "backend.path") or has no write permission bit ("backend.readonlyFile"), writes a
// temporary file of ours beside it (temporary.h; the target's permission bits, and for a
// new file those open(2) would give it: 0666 less the umask), with U+FEFF first when
// `bom`, every LF as CR LF when eol is "CRLF", in the encoding `encoding_label` names
// (UTF-8 for a label the WHATWG standard does not define); flushes it, checks the disk
// again ("before replacing"), renames it over the target and flushes the folder. A changed
// disk fails with Conflict after one "Save conflict ..." line on standard error and in the
// log; a character the encoding cannot hold fails with "backend.unencodable"; system
// failures with Io. On failure the target is untouched and no temporary file stays behind
// (one that a killed process left is removed by the next sweep_temporaries of its folder).
// A failed flush of the folder after the rename is reported on standard error only: the
// file is already replaced.
Result<Written> write_checked(const std::filesystem::path& path, Pieces text, bool bom,
                              std::string_view eol, std::string_view encoding_label,
                              const Expected& expected);

// write_checked guarding only against a change between its own start and the rename:
// expected is the path's stamp taken now (none without a file), with no digest or log.
Result<Written> write_encoded(const std::filesystem::path& path, Pieces text, bool bom,
                              std::string_view eol, std::string_view encoding_label);

// write_encoded of UTF-8 text with LF line ends.
Status atomic_write(const std::filesystem::path& path, std::string_view text, bool bom);

// Appends `text` encoded in `encoding` to `out` with a fresh encoder (a stateful encoding
// ends in its initial state). Fails with "backend.unencodable", values "encoding" (its
// name) and "character", at the first character the encoding cannot represent.
Status encode(std::string_view text, const support::encoding::Encoding& encoding, std::string& out);

// The mode open(2) gives a new file: 0666 less the process's umask.
mode_t new_file_mode();

// The permission bits of a file written at a name: those of the regular file `replaced` it
// replaces, else (none, or a link, which is replaced and never followed) new_file_mode().
// Every file the core writes for the writer takes its bits by this rule.
mode_t written_mode(const struct stat* replaced);

// Writes `bytes` as the new file `path`, never replacing anything: a temporary file of ours
// in the same folder (temporary.h) is written, flushed, given the mode 0666 less the umask
// and moved to `path` only if nothing is there (renameat2 without replacing, else a link
// and an unlink), then the folder is flushed. Answers false, leaving nothing behind, when
// `path` exists; fails with Io for any other failure, the temporary file removed. A failed
// flush of the folder after the move fails too, the new file staying in place.
Result<bool> write_new(const std::filesystem::path& path, std::string_view bytes);

// One file of a set that write_new_set writes.
struct NewFile {
  std::filesystem::path path;
  std::string_view bytes;
};

// Writes the files as one set of new files, never replacing anything: each is written whole,
// given the mode 0666 less the umask and flushed under a temporary name of ours in its
// folder (temporary.h) before any is moved to its name; then they are moved in order as
// write_new moves one, and their folders flushed. Answers false when one of the paths
// exists, leaving none of the set (the ones moved before it are removed again); fails with
// Io for any other failure, likewise. The moves of several files in one folder are held in a
// set record (temporary.h) while they are made, so a process killed between two of them
// leaves a part of the set that the next sweep of the folder makes whole.
Result<bool> write_new_set(std::span<const NewFile> files);

// Renames `from` over `to` (through the write path's call table of write_ops.h), then
// flushes the folder of `to`, so that the move is on the device when this answers. Fails
// with Io; a failed flush fails too, the file staying moved.
Status move_synced(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies `source` (a regular file) to `destination`, which must not exist, with the
// source's permission bits: the copy is written whole to a temporary file of ours in the
// destination's folder, flushed, and moved into place only if nothing is there, then the
// folder is flushed. So a copy found under `destination` is whole, whenever the process
// stopped; an existing destination is never touched. Fails with Io (EEXIST for a taken
// destination), the temporary file removed.
Status copy_synced(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace kimbet::filesystem
