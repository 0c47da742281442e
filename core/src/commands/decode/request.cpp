// The request envelope: the kinds in the order of Request::Kinds, each by the name and the
// shape it declares, the tag "type", and the nesting limit checked before any decoding
// walks a request.

#include "commands/decode/request.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "json/reader.h"
#include "json/record.h"

namespace kimbet::commands {
namespace {

using json::Shape;
using json::Value;

template <class Kind>
constexpr std::string_view kName = Kind::kName;

// Collects the wire names at compile time in the order of Request::Kinds, so that a name's index
// equals the variant index of its kind.
template <std::size_t... I>
constexpr auto names_of(std::index_sequence<I...>) {
  return std::array{kName<std::variant_alternative_t<I, Request::Kinds>>...};
}

constexpr auto kNames = names_of(std::make_index_sequence<std::variant_size_v<Request::Kinds>>());

// Kinds without fields: members are ignored, and no element may follow the name.
constexpr Shape kUnit = {"unit variant Request", {}};

// Picks the kind's own shape if it declares one and kUnit otherwise. A kind that has fields must
// therefore declare shape, or its members would be ignored without an error.
template <class T>
const Shape* shape_of() {
  if constexpr (requires { T::shape; })
    return &T::shape;
  else
    return &kUnit;
}

// Takes the name and the shape for the same I, which keeps each pair in step with the variant.
template <std::size_t... I>
auto forms(std::index_sequence<I...>) {
  return std::array<std::pair<std::string_view, const Shape*>, sizeof...(I)>{
      std::pair{kNames[I], shape_of<std::variant_alternative_t<I, Request::Kinds>>()}...};
}

}  // namespace

// Built on the first call and then kept until the program ends, so callers may hold the reference.
// variants comes first because tagged is made from it.
const json::Tagged& envelope() {
  static const auto variants =
      json::variants<Request::Kinds>(forms(std::make_index_sequence<kNames.size()>()));
  static const json::Tagged tagged = {"type", "internally tagged enum Request", false, variants};
  return tagged;
}

// The variant starts with its first alternative, so a default Request is an AiSettings and kind()
// gives "aiSettings".
Request::Request() = default;
Request::Request(const Request&) = default;
Request::Request(Request&&) noexcept = default;
Request& Request::operator=(const Request&) = default;
Request& Request::operator=(Request&&) noexcept = default;
Request::~Request() = default;
// Two requests of different kinds are unequal, even if their fields hold the same values.
bool Request::operator==(const Request& other) const {
  return value == other.value;
}

// The index leads straight to the name: StartAi is alternative 8, and kNames[8] is "startAi".
std::string_view Request::kind() const {
  return kNames[value.index()];
}

// The field tables work on an untyped address, so the index passed along must be that of the
// alternative being visited; it selects the table that reads the address.
std::string Request::to_json() const {
  json::Writer out{json::Form::Request, {}};
  std::visit([&](const auto& kind) { json::write_tagged(envelope(), value.index(), &kind, out); },
             value);
  return std::move(out.text);
}

// The depth check has to come first, as read_tagged walks nested values. On a failure the partly
// filled request is dropped and only the error is returned.
Result<Request> decode_request(const Value& value) {
  KIMBET_TRY(json::check_depth(value));
  Request request;
  KIMBET_TRY(json::read_tagged(json::kRequest, envelope(), value, &request.value));
  return request;
}

std::string oversize_message(std::size_t bytes) {
  return fmt::format("command request payload exceeds the limit of {} bytes", bytes);
}

// There are three outcomes: an error for text that can't be parsed, an empty optional for text
// over a bound, or the value. The length is compared before parsing, and a text of exactly
// bounds.bytes still passes.
Result<std::optional<Value>> parse_request_text(std::string_view text, std::size_t max_depth,
                                                const RequestBounds& bounds) {
  if (text.size() > bounds.bytes) return std::nullopt;
  return json::parse_bounded(text, bounds.values, max_depth);
}

// An empty optional becomes the byte-limit message for too many values as well as for too many
// bytes. Only a parsed value goes on to decode_request.
Result<Request> decode_request_text(std::string_view text, const RequestBounds& bounds) {
  const auto value = KIMBET_TRY(parse_request_text(text, json::kDefaultDepth, bounds));
  if (!value) return error::Error::invalid(oversize_message(bounds.bytes));
  return decode_request(*value);
}

// The message is passed as an argument and not as part of the format string, so braces inside it
// are printed as they are.
std::string invalid_args(std::string_view message) {
  return fmt::format("invalid args `request` for command `request`: {}", message);
}

}  // namespace kimbet::commands
