/*
 * Loads a document from disk and derives what the front end is told about it. create yields a
 * record whose text and stamp belong together; info and chunk then read from that record. Word and
 * letter counts are cached by revision, so info may refresh the cache while chunk leaves the
 * document untouched.
 */
#include "document/document.h"

#include <algorithm>
#include <limits>

#include "filesystem/names.h"
#include "filesystem/read.h"
#include "script/statistics.h"
#include "support/utf8.h"
#include "support/uuid.h"

namespace kimbet::document {
namespace {

// Reads that the file may change under before the open gives up.
constexpr int kReadAttempts = 3;

// The last name of the path when it is a plain name: not a root or "..". Like the path's
// components, "." and a trailing "/" do not count.
std::string display_name(const std::optional<std::filesystem::path>& path) {
  if (!path) return kUntitledName;
  std::filesystem::path last;
  for (const std::filesystem::path& part : *path) {
    // For "a/b/" the iteration ends with an empty part, skipped here so that "b" remains.
    if (!part.empty() && part != ".") last = part;
  }
  if (last.empty() || last == ".." || last.has_root_directory()) return kUntitledName;
  return support::utf8::path_text(last);
}

}  // namespace

std::string_view kind_name(Kind kind) {
  return kind == Kind::Markdown ? "markdown" : "text";
}

Result<Document> Document::create(const std::optional<std::filesystem::path>& path) {
  Document document;
  document.id = support::uuid_v4();
  if (!path) return document;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const filesystem::Stamp before = KIMBET_TRY(filesystem::stamp(*path));
    filesystem::Loaded loaded = KIMBET_TRY(filesystem::read(*path));
    const filesystem::Stamp after = KIMBET_TRY(filesystem::stamp(*path));
    // Equal stamps tie the text to the stamp stored below; without this check a later comparison
    // with the disk could miss a change made during the read.
    if (before != after) continue;
    document.text = std::move(loaded.text);
    document.path = *path;
    document.stamp = before;
    document.digest = std::move(loaded.digest);
    document.encoding = std::move(loaded.encoding);
    document.bom = loaded.bom;
    document.eol = std::move(loaded.eol);
    document.kind = filesystem::markdown_path(*path) ? Kind::Markdown : Kind::Text;
    return document;
  }
  return error::Error::conflict();
}

const Counts& Document::counts() {
  // Code that changes the text must therefore raise the revision or replace the cache, or stale
  // counts come back.
  if (!cached_counts || cached_counts->revision != revision) {
    script::Statistics counted = script::statistics(text, 0, text.chars());
    cached_counts = Counts{revision, counted.tally, counted.letters};
  }
  return *cached_counts;
}

DocumentInfo Document::info() {
  const Counts& now = counts();
  DocumentInfo info;
  info.id = id;
  if (path) info.path = support::utf8::path_text(*path);
  info.name = display_name(path);
  info.revision = revision;
  info.saved_revision = saved_revision;
  info.chars = text.utf16();
  info.words = now.tally.cjk + now.tally.other;
  info.bytes = text.bytes();
  info.reading_minutes = reading_minutes(info.bytes, now.tally.cjk, now.tally.other);
  // A declared language wins; the letters decide only without one.
  info.language = script::declared(text);
  if (!info.language) info.language = now.letters.language(now.tally.other);
  info.lines = text.lines();
  info.eol = eol;
  info.paged = info.bytes > kPagedBytes;
  info.dirty = revision != saved_revision;
  info.kind = kind_name(kind);
  info.encoding = encoding;
  return info;
}

Chunk Document::chunk(std::uint64_t from, std::uint64_t length) const {
  const std::uint64_t total = text.utf16();
  const std::uint64_t wanted = std::min(length, kChunkUnits);
  // For a huge from the sum would wrap past 64 bits, so the piece then ends at the text's end.
  const std::uint64_t end =
      from > std::numeric_limits<std::uint64_t>::max() - wanted ? total : from + wanted;
  // Offsets go to characters and back, so reported bounds can lie below those asked for: with a
  // surrogate pair at units 1 and 2, from 2 is reported as 1.
  const std::size_t first = text.char_of_utf16(std::min(from, total));
  const std::size_t last = text.char_of_utf16(std::min(end, total));
  return {text.slice(first, last),      text.utf16_of_char(first),
          text.utf16_of_char(last),     total,
          text.line_of_char(first) + 1, revision};
}

}  // namespace kimbet::document
