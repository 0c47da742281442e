#pragma once
// Recording and sealing versions of open documents. A save, an open, an outside change, an
// AI result or a restore becomes a version; saves close together fold into one version
// until a pause (`kPause`), a span (`kSpan`) or an outside event seals it.
//
// History never fails the operation that asks for it: every failure here is written as one
// line "History: {}" on standard error and the caller goes on.
//
// The functions take what they read of a document as a `Current`, which the caller fills
// while it holds the document's lock (and keeps holding for the call).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "database/database.h"
#include "edits/change.h"
#include "error/result.h"
#include "platform/clock.h"

namespace kimbet::history {

// A recording this many seconds after the open version's latest one starts a new version.
inline constexpr std::int64_t kPause = 120;
// A recording this many seconds after the open version's first one starts a new version.
inline constexpr std::int64_t kSpan = 300;

// What the history reads of an open document.
struct Current {
  std::optional<std::filesystem::path> path;  // none: the document has no file (no history)
  std::string_view text;                      // the whole text
  std::uint64_t revision = 0;
  std::uint64_t saved_revision = 0;
  // The document's authorship list and the revision it belongs to (none without a list).
  std::span<const edits::Span> authorship;
  std::optional<std::uint64_t> authorship_revision;

  // The authorship spans when the list belongs to the current revision, else empty.
  std::span<const edits::Span> current_spans() const;
};

// The content key of a text: SHA-256 of its UTF-8 bytes, 64 lowercase hexadecimal digits.
std::string digest(std::string_view text);

// Writes "History: {display}" for a failure that must not stop its caller.
void report(const error::Error& failure);

// Records the document's text under `cause` at the current time of `clock`, unless it has no file,
// its text is over the size limit or the "versionHistory" setting is off (a settings read that
// fails does not stop it).
void record(database::Database& database, platform::Clock& clock, const Current& document,
            std::string_view cause);

// Records the current text (saved or not) and seals the path. Only a cause of the form
// "ai:<id>" is kept; none or any other records as "edit".
void seal_document(database::Database& database, platform::Clock& clock, const Current& document,
                   std::optional<std::string_view> cause);

// On closing a document: `seal_document` with no cause, except when unsaved changes are
// being discarded: then the unsaved text is not recorded and the path is only sealed.
void closing(database::Database& database, platform::Clock& clock, const Current& document,
             bool discard);

// After a file was opened as a document: when the path has no history yet and exactly one
// file that is gone last held this very text, that file's history moves to the path (a file
// moved by another program regains its history); then the text is recorded as "open".
void opened(database::Database& database, platform::Clock& clock, const Current& document);

}  // namespace kimbet::history
