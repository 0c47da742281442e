#pragma once
// The records of the recovery journal's rows, and the stored JSON forms of the columns
// that keep them as text. Readers follow one set of rules: unknown members are
// skipped, a member given twice is refused with "duplicate field `{}`", a missing
// required one with "missing field `{}`", a value of the wrong type with "invalid type:
// {found}, expected {what}"; refusals are Invalid "{reason} at line {l} column {c}".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edits/change.h"
#include "error/result.h"

namespace kimbet::json {
struct Shape;
}

namespace kimbet::document {

// "UTF-8": the encoding of a recovery record that names none.
inline constexpr std::string_view utf8 = "UTF-8";

// What kind of document a journal belongs to ("markdown" or "text").
enum class DocumentKind : std::uint8_t { Markdown, Text };

// The description of a document with unsaved edits (the `metadata` of a recovery row).
struct Recovery {
  std::string id;  // the document's id, also the name of its copy in the recovery folder
  std::optional<std::filesystem::path> path;
  std::string name;
  bool bom = false;
  std::string eol;  // "LF" or "CRLF"
  DocumentKind kind = DocumentKind::Markdown;
  std::string encoding = std::string(utf8);
  std::optional<std::int64_t> edited;  // Unix seconds of the newest logged batch

  // Compact object, keys "id", "path", "name", "bom", "eol", "kind", "encoding",
  // "edited" in that order. A path that is not valid UTF-8 fails with Invalid "path
  // contains invalid UTF-8 characters".
  Result<std::string> to_json() const;
  // Reads an object ("id", "name", "bom" and "eol" required; "path" and "edited" may be
  // null; "kind" a string or {"markdown":null}; "encoding" defaults to "UTF-8") or an
  // array of the eight values in order.
  static Result<Recovery> from_json(std::string_view text);

  bool operator==(const Recovery&) const = default;
};

// The field table of Recovery (json/record.h): the stored form, and the reply listing the
// recoveries.
extern const json::Shape kRecoveryShape;

// The AI authorship saved with a recovery journal (its `authorship` column).
struct Kept {
  std::uint64_t revision = 0;  // the document revision the spans belong to
  std::vector<edits::Span> ranges;

  // {"ranges":[{"at","from","to"}...],"revision":n}.
  std::string to_json() const;
  // Both keys required, every span with all three of its keys.
  static Result<Kept> from_json(std::string_view text);

  bool operator==(const Kept&) const = default;
};

// The saved file a journal starts from while its base copy is still being written (the
// `saved_base` column of recovery): the file, the SHA-256 of the bytes it held (64 lower-case
// hexadecimal digits), and how they hold the text: UTF-8, with a byte-order mark or not, with
// every LF of the text as CR LF ("CRLF") or as it is ("LF").
struct SavedBase {
  std::filesystem::path path;
  std::string digest;
  bool bom = false;
  std::string eol;

  // Compact object, keys "path", "digest", "bom", "eol"; Invalid "path contains invalid UTF-8
  // characters" for such a path.
  Result<std::string> to_json() const;
  // All four keys required.
  static Result<SavedBase> from_json(std::string_view text);

  bool operator==(const SavedBase&) const = default;
};

}  // namespace kimbet::document
