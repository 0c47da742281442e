#pragma once
// The Engine's operations that bring a document into its table of open documents or change
// which file it belongs to: opening a file (or a new empty document), opening an untitled
// document that holds a text, saving in place or to another file, and rebuilding an unsaved
// document from its recovery journal after a crash. Each answers the document's info. None
// of them claims the document for a window; the request layer does that afterwards.
//
// Save holds the file lock for its whole run, so the duplicate check cannot race a second
// save. Open reads the file without it and takes it to admit the document, asking again
// whether the file is open and whether it changed since the read, so two windows opening
// one file still get one document, and never one of bytes a save replaced meanwhile. No
// document is locked while the documents map is: whether a file is open is asked of the
// table's file index.

#include <filesystem>
#include <optional>
#include <string_view>

#include "document/document.h"
#include "document/info.h"
#include "engine/engine.h"
#include "error/result.h"
#include "history/record.h"

namespace kimbet::engine {

// Opens the file at `path` as a document, or answers the document already open for that
// file (the same id; the path is compared after resolving links and ".."). Without a path,
// a new empty untitled document. A file's stored authorship is loaded, the file noted in
// the recent list and its opening recorded in the version history. Fails with
// "backend.ioFailure" (operation "ui.openFile", the path as given, the system's detail)
// when the path cannot be resolved, with the errors of reading the file, and with the
// database error of noting the recent entry (the document is then not opened).
Result<document::DocumentInfo> open(Engine& engine,
                                    const std::optional<std::filesystem::path>& path);

// A new untitled document holding `text` (valid UTF-8), at revision 0 and not dirty.
// Remembers nothing and records no history.
Result<document::DocumentInfo> open_untitled(Engine& engine, std::string_view text);

// Saves the document `id` for the window `window`, to `target` or to its own file (see
// document::save). A target that another open document holds is refused first
// (check_duplicate). A save that wrote the file is recorded as an "edit" version. Fails
// with "backend.closed" for a document that is not open.
//
// It answers once the file is durably in place. When the document's journal names that
// file, the version, the journal's end, the recent list and the copy written ahead follow
// the answer, on the engine's follow-up thread or in the document's next lock, whichever
// comes first; should the process end before, finish_answered_saves does them at the
// next start. Otherwise they are done before the answer.
Result<document::DocumentInfo> save_document(Engine& engine, std::string_view id,
                                             std::string_view window,
                                             const std::optional<std::filesystem::path>& target);

// Refuses to write document `id` to `target` when another open document has that file:
// "backend.duplicateFile" when that document is the calling window's own or nobody's,
// OtherWindow naming its owner otherwise. Fails with the errors of filesystem::destination
// (a folder as target: "backend.invalid", subject "backend.path").
Status check_duplicate(Engine& engine, std::string_view id, std::string_view window,
                       const std::filesystem::path& target);

// Rebuilds the unsaved document `id` from its recovery journal: the base copy with every
// logged batch replayed in revision order, at the last logged revision, with the journal's
// authorship when it belongs to that revision. The document has no path (it is saved like
// an untitled one), stays dirty until saved and goes on writing into the same journal. A
// document already open answers as it is. Fails with "backend.recoveryMissing" without a
// journal, and with the error of reading the copy, of a batch that does not apply or of
// reading the journal; nothing is opened then.
Result<document::DocumentInfo> recover(Engine& engine, std::string_view id);

// Finishes the saves that a process ending after their answer left unfinished: every
// journal whose text is what the file it names holds has its "edit" version recorded and
// the rest of a save's bookkeeping done (the journal removed). A journal whose edits came
// back to the saved text goes the same way: the file holds all of it. Run at start, before
// any document is open; failures leave the journal as it is, listed for recovery.
void finish_answered_saves(Engine& engine);

// What the version history reads of a locked document; `text` is the document's whole
// text, taken while the lock is held, and must outlive the answer.
history::Current history_view(const document::Document& document, std::string_view text);

}  // namespace kimbet::engine
