#pragma once
// error::Error: the failure of any operation of the core, in exactly seven kinds whose
// order is also the order of comparison.

#include <compare>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "error/messages.h"

namespace kimbet::error {

enum class Kind { Localized, OtherWindow, Io, Invalid, Conflict, Revision, Database };

// The kind's name as the wire spells it ("Localized", "OtherWindow", ...).
std::string_view kind_name(Kind kind);

class Error {
 public:
  // Localized: any failure meant for the writer.
  Error(messages::Message message);

  static Error other_window(std::string owner_label);
  static Error io(std::string description);
  static Error invalid(std::string text);
  static Error conflict();
  static Error revision();
  static Error database(std::string description);

  // A failed file operation: "backend.ioFailure" with label "operation" (an interface key
  // such as "ui.delete"), value "path" and value "detail" (the failure's description).
  static Error io_at(std::string operation, const std::filesystem::path& path,
                     const std::error_code& failure);
  static Error io_at(std::string operation, const std::filesystem::path& path, std::string detail);
  // Io carrying the failure's description.
  static Error from_io_error(const std::error_code& failure);
  // Io from an errno value.
  static Error from_errno(int errno_value);
  // Database carrying SQLite's description.
  static Error from_database_error(std::string description);
  // Invalid "{description} at line {line} column {column}", or the description alone when
  // line is 0 (the first line is line 1).
  static Error from_json_error(std::string_view description, std::size_t line, std::size_t column);

  Kind kind() const { return kind_; }
  bool is(Kind kind) const { return kind_ == kind; }
  // The message of a Localized error, else null.
  const messages::Message* message() const { return std::get_if<messages::Message>(&payload_); }
  // The text of OtherWindow, Io, Invalid and Database, else empty.
  const std::string& text() const;

  // "Already open in window {}", "External file conflict", the message's display, ...
  std::string display() const;
  // Kind and payload member by member; for internal diagnostics only.
  std::string debug() const;
  // Compact JSON text, members "code" then "message" (none for Conflict and Revision).
  std::string serialize_text() const;
  void write_text(std::string& out) const;
  // The text form read back as a JSON value tree (members in byte order of their names).
  nlohmann::json to_value() const;

  friend bool operator==(const Error& a, const Error& b);
  friend std::strong_ordering operator<=>(const Error& a, const Error& b);

 private:
  Error(Kind kind, std::variant<std::monostate, std::string, messages::Message> payload);

  Kind kind_;
  std::variant<std::monostate, std::string, messages::Message> payload_;
};

}  // namespace kimbet::error
