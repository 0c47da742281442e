#include "document/records.h"

#include <array>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "edits/shapes.h"
#include "json/reader.h"
#include "json/record.h"
#include "support/json_text.h"
#include "support/utf8.h"

namespace kimbet::document {
namespace {

using namespace json;

constexpr std::array<std::string_view, 2> kKinds = {"markdown", "text"};

// A path kept as a plain string: a value of another type "expected a string".
struct PathString : Path {
  static Status read(const Reader& reader, const Value& value, type& out) {
    std::string text;
    KIMBET_TRY(String::read(reader, value, text));
    out = std::move(text);
    return {};
  }
};

// Spans read as every stored span list, and written with each span's keys sorted ("at",
// "from", "to"), as a value tree holds them.
struct SortedSpans : List<edits::SpanRecord> {
  static void write(const type& spans, Writer& out) {
    out.text += support::json::compact(value(spans));
  }
};

// An object needs "id", "name", "bom" and "eol"; the array form the first five values
// ("path" may be null there but not left out); the defaulted tail may be left out.
constexpr Field kRecoveryFields[] = {
    field<&Recovery::id, String>("id"),
    field<&Recovery::path, Optional<PathString>>("path", Presence::Optional),
    field<&Recovery::name, String>("name"),
    field<&Recovery::bom, Boolean>("bom"),
    field<&Recovery::eol, String>("eol"),
    field<&Recovery::kind, Named<DocumentKind, kKinds>>("kind", Presence::Defaulted),
    field<&Recovery::encoding, String>("encoding", Presence::Defaulted),
    field<&Recovery::edited, Optional<I64>>("edited", Presence::Defaulted),
};

constexpr Field kKeptFields[] = {
    field<&Kept::ranges, SortedSpans>("ranges"),
    field<&Kept::revision, U64>("revision"),
};
constexpr Shape kKept = {
    .expected = "struct Kept", .fields = kKeptFields, .stored_array = StoredArray::Refused};

constexpr Field kSavedBaseFields[] = {
    field<&SavedBase::path, PathString>("path"),
    field<&SavedBase::digest, String>("digest"),
    field<&SavedBase::bom, Boolean>("bom"),
    field<&SavedBase::eol, String>("eol"),
};
constexpr Shape kSavedBase = {.expected = "struct SavedBase",
                              .fields = kSavedBaseFields,
                              .stored_array = StoredArray::Refused};

error::Error invalid_path() {
  return error::Error::from_json_error("path contains invalid UTF-8 characters", 0, 0);
}

}  // namespace

const Shape kRecoveryShape = {"struct Recovery", kRecoveryFields};

Result<std::string> Recovery::to_json() const {
  if (path && !support::utf8::valid(path->native())) return invalid_path();
  return write(kRecoveryShape, *this, Form::Stored);
}

Result<Recovery> Recovery::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read<Recovery>(kStored, kRecoveryShape, value);
}

std::string Kept::to_json() const {
  return write(kKept, *this, Form::Stored);
}

Result<Kept> Kept::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read<Kept>(kStored, kKept, value);
}

Result<std::string> SavedBase::to_json() const {
  if (!support::utf8::valid(path.native())) return invalid_path();
  return write(kSavedBase, *this, Form::Stored);
}

Result<SavedBase> SavedBase::from_json(std::string_view text) {
  const Value value = KIMBET_TRY(parse(text));
  return read<SavedBase>(kStored, kSavedBase, value);
}

}  // namespace kimbet::document
