/*
 * Binds the members of Change and Span to their JSON keys, with Offset as the codec for both ends
 * of a range.
 */
#include "edits/shapes.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace kimbet::edits {
namespace {

using namespace json;

// An offset into the text: a whole number within u64, whose type word names the form.
struct Offset {
  using type = std::uint64_t;
  static void describe(Describer& out) { out.word("number"); }
  static Status read(const Reader& reader, const Value& value, type& out) {
    const std::string_view word = reader.form() == Form::Stored ? "u64" : "usize";
    // Both forms have the same upper limit, the largest 64-bit value; the form changes only the
    // type word passed on. A refused number returns here, before `out` is assigned.
    out = KIMBET_TRY(read_unsigned(reader, value, std::numeric_limits<type>::max(), word));
    return {};
  }
  static void write(const type& value, Writer& out) { write_unsigned(value, out); }
  static nlohmann::json value(const type& value) { return value; }
};

constexpr Field kChangeFields[] = {
    field<&Change::from, Offset>("from"),
    field<&Change::to, Offset>("to"),
    field<&Change::insert, String>("insert"),
};

// Unlike the offsets, `at` is signed, so its type can hold a time before the epoch.
constexpr Field kSpanFields[] = {
    field<&Span::from, Offset>("from"),
    field<&Span::to, Offset>("to"),
    field<&Span::at, I64>("at"),
};

}  // namespace

const Shape kChangeShape = {
    .expected = "struct Change", .fields = kChangeFields, .stored_array = StoredArray::Refused};
const Shape kSpanShape = {
    .expected = "struct Span", .fields = kSpanFields, .stored_array = StoredArray::Refused};

}  // namespace kimbet::edits
