/*
 * Builds, prints, serializes and orders error values. An error is a kind with a payload that is
 * empty, a string or a message, and the factories fix which payload goes with which kind. System,
 * database and JSON failures are reduced to these same kinds. The display text is meant for
 * people, the debug text adds the kind name, and both JSON forms come from the one writer, so they
 * agree.
 */
#include "error/error.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "support/json_text.h"

namespace kimbet::error {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Localized:
      return "Localized";
    case Kind::OtherWindow:
      return "OtherWindow";
    case Kind::Io:
      return "Io";
    case Kind::Invalid:
      return "Invalid";
    case Kind::Conflict:
      return "Conflict";
    case Kind::Revision:
      return "Revision";
    case Kind::Database:
      return "Database";
  }
  // Reached only by a value outside the enumerators, which the switch cannot rule out.
  return "Io";
}

Error::Error(Kind kind, std::variant<std::monostate, std::string, messages::Message> payload)
    : kind_(kind), payload_(std::move(payload)) {}

// Made in place: a variant made first and moved in would be one more to destroy.
Error::Error(messages::Message message)
    : kind_(Kind::Localized), payload_(std::in_place_type<messages::Message>, std::move(message)) {}

Error Error::other_window(std::string owner_label) {
  return {Kind::OtherWindow, std::move(owner_label)};
}
Error Error::io(std::string description) {
  return {Kind::Io, std::move(description)};
}
Error Error::invalid(std::string text) {
  return {Kind::Invalid, std::move(text)};
}
Error Error::conflict() {
  return {Kind::Conflict, std::monostate{}};
}
Error Error::revision() {
  return {Kind::Revision, std::monostate{}};
}
Error Error::database(std::string description) {
  return {Kind::Database, std::move(description)};
}

// The message converts to an Error through the message constructor, so the result has kind
// Localized, not Io, and text() is empty for it; the detail is found only inside the message.
Error Error::io_at(std::string operation, const std::filesystem::path& path, std::string detail) {
  return messages::Message("backend.ioFailure")
      .label("operation", std::move(operation))
      .value("path", path)
      .value("detail", std::move(detail));
}

Error Error::io_at(std::string operation, const std::filesystem::path& path,
                   const std::error_code& failure) {
  return io_at(std::move(operation), path, failure.message());
}

Error Error::from_io_error(const std::error_code& failure) {
  return io(failure.message());
}

Error Error::from_errno(int errno_value) {
  return from_io_error(std::error_code(errno_value, std::generic_category()));
}

Error Error::from_database_error(std::string description) {
  return database(std::move(description));
}

Error Error::from_json_error(std::string_view description, std::size_t line, std::size_t column) {
  if (line == 0) return invalid(std::string(description));
  return invalid(std::string(description) + " at line " + std::to_string(line) + " column " +
                 std::to_string(column));
}

const std::string& Error::text() const {
  // Static because a reference is answered: it must stay valid after the call when the payload
  // holds no string.
  static const std::string empty;
  const auto* text = std::get_if<std::string>(&payload_);
  return text ? *text : empty;
}

std::string Error::display() const {
  switch (kind_) {
    case Kind::Localized:
      return message()->display();
    case Kind::OtherWindow:
      return "Already open in window " + text();
    case Kind::Conflict:
      return "External file conflict";
    case Kind::Revision:
      return "Document revision mismatch";
    default:
      return text();
  }
}

std::string Error::debug() const {
  std::string out(kind_name(kind_));
  // The payload decides the form, not the kind: a string gives Io("disk full"), an empty payload
  // just Conflict.
  if (const auto* message = this->message()) return out + "(" + message->debug() + ")";
  if (std::holds_alternative<std::string>(payload_)) return out + "(\"" + text() + "\")";
  return out;
}

void Error::write_text(std::string& out) const {
  out += "{\"code\":\"";
  out += kind_name(kind_);
  out += '"';
  if (const auto* message = this->message()) {
    out += ",\"message\":";
    message->write_text(out);
  } else if (std::holds_alternative<std::string>(payload_)) {
    out += ",\"message\":";
    support::json::append_string(out, text());
  }
  out += '}';
}

std::string Error::serialize_text() const {
  std::string out;
  write_text(out);
  return out;
}

nlohmann::json Error::to_value() const {
  return nlohmann::json::parse(serialize_text());
}

bool operator==(const Error& a, const Error& b) {
  return (a <=> b) == 0;
}

std::strong_ordering operator<=>(const Error& a, const Error& b) {
  if (auto c = a.kind_ <=> b.kind_; c != 0) return c;
  // The kinds are equal here, and the dereference of the other message relies on equal kinds
  // carrying the same sort of payload. A new factory must keep that pairing.
  if (const auto* m = a.message()) return *m <=> *b.message();
  // Errors without a payload compare equal within their kind, since both texts are empty.
  return a.text() <=> b.text();
}

}  // namespace kimbet::error
