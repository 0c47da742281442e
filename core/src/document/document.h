#pragma once
// document::Document: one open document: its text, where it came from on disk and in
// which form, how far it has been edited and saved, and the cached statistics behind its
// description. The record has no lock of its own: the Engine keeps each open document
// behind one mutex and runs every operation with it held. Copying a document shares the
// rope's nodes, so a copy taken under the lock costs no copy of the text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/base_copy.h"
#include "document/info.h"
#include "edits/change.h"
#include "error/result.h"
#include "filesystem/stamp.h"
#include "script/script.h"
#include "support/rope.h"
#include "words/words.h"

namespace kimbet::document {

// The edit vocabulary, named as document code has always named it.
using edits::Change;
using edits::Span;

enum class Kind { Markdown, Text };

// "markdown" or "text".
std::string_view kind_name(Kind kind);

// The statistics of the whole text at one revision.
struct Counts {
  std::uint64_t revision = 0;
  words::Tally tally;
  script::Letters letters;
};

// AI-written spans, fitted to the text, and the revision at which they were noted.
struct Authorship {
  std::uint64_t revision = 0;
  std::vector<Span> spans;
};

// The most UTF-16 units one chunk carries.
inline constexpr std::uint64_t kChunkUnits = 262'144;

// One piece of a document's text, between two character boundaries (UTF-16 offsets).
struct Chunk {
  std::string text;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::uint64_t total = 0;       // the whole text's UTF-16 length
  std::uint64_t start_line = 0;  // 1-based line of the piece's first character
  std::uint64_t revision = 0;

  bool operator==(const Chunk&) const = default;
};

struct Document {
  std::string id;  // random UUID (version 4), the key in the Engine and the recovery tables
  // The text as held, without a byte-order mark. Reading makes every CR LF pair of the file
  // one LF; a lone CR stays, and so does every CR or CR LF an edit inserts. Saving with eol
  // "CRLF" writes each LF as CR LF, so an inserted CR LF goes to the file as CR CR LF.
  support::Rope text;
  std::uint64_t revision = 0;                        // one more for each applied edit batch
  std::uint64_t saved_revision = 0;                  // the revision the file holds
  std::optional<std::filesystem::path> path;         // none while untitled
  std::optional<filesystem::Stamp> stamp;            // the file as last read, written or reconciled
  std::optional<std::string> digest;                 // SHA-256 of those bytes; none above 32 MiB
  std::optional<filesystem::Stamp> differing_stamp;  // a stamp seen on disk whose bytes differ
  std::string encoding = "UTF-8";
  bool bom = false;
  std::string eol = "LF";  // the line ending written back: "LF" or "CRLF"
  Kind kind = Kind::Markdown;
  std::optional<Authorship> authorship;
  bool journaled = false;  // a recovery record and base copy exist for the unsaved edits
  // The base copy being written ahead for the next first edit; none once an edit took it.
  // While journaled, only the copy the first edit kept unwritten, until it is in place.
  // Copies of the document share it.
  std::shared_ptr<BaseCopy> base_ahead;
  bool missing = false;             // the file was gone at the last status check
  bool authorship_cleared = false;  // stored spans were dropped at open; reported once
  std::optional<Counts> cached_counts;

  // A new document: untitled without a path (empty, "UTF-8", "LF", Markdown); otherwise
  // read from the file (filesystem::read), its kind Text unless the path is a Markdown
  // name. The file is stamped before and after the read; a read during which the stamp
  // changed is discarded and tried again, and a third such read gives Conflict. The
  // errors of filesystem::stamp and filesystem::read come back unchanged.
  static Result<Document> create(const std::optional<std::filesystem::path>& path);

  // The description for the front end: lengths and lines from the rope's totals, words,
  // reading time and language from the counts (declared in the front matter, else
  // inferred from the letters).
  DocumentInfo info();

  // The text from UTF-16 offset `from`, at most min(length, kChunkUnits) units long; both
  // bounds are clamped to the text and a bound inside a surrogate pair falls back to the
  // start of its character.
  Chunk chunk(std::uint64_t from, std::uint64_t length) const;

  // The counts of the text at the current revision, counted afresh only when the cache
  // describes another revision.
  const Counts& counts();
};

}  // namespace kimbet::document
