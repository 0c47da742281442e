/*
 * Builds, copies, orders and prints messages made of a text key and named parameters. Each builder
 * works on an expiring message and returns it by move, so a chain hands one message along and ends
 * in a temporary. The value overloads for paths and failures turn their argument into text and end
 * in the string overload. Messages and errors nest: details hold an error, which may itself hold a
 * message, so copying, comparing and writing recurse through both classes.
 */
#include "error/messages.h"

#include <nlohmann/json.hpp>

#include "error/error.h"
#include "support/json_text.h"
#include "support/utf8.h"

namespace kimbet::messages {

Message::Message(std::string key) : key_(std::move(key)) {}

// Copies the nested error into a new allocation, so two messages never share details.
Message::Message(const Message& other)
    : details_(other.details_ ? std::make_unique<error::Error>(*other.details_) : nullptr),
      key_(other.key_),
      values_(other.values_),
      labels_(other.labels_) {}

// Defaulted here rather than in the header, where error::Error is only declared: deleting through
// the unique_ptr needs the complete type.
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;

Message& Message::operator=(const Message& other) {
  // The copy is finished before the move assignment touches this message, so a copy that throws
  // leaves it unchanged.
  if (this != &other) *this = Message(other);
  return *this;
}

Message Message::label(std::string name, std::string key) && {
  labels_.insert_or_assign(std::move(name), std::move(key));
  return std::move(*this);
}

Message Message::value(std::string name, std::string text) && {
  // A second call with the same name replaces the earlier text.
  values_.insert_or_assign(std::move(name), std::move(text));
  return std::move(*this);
}

Message Message::value(std::string name, const std::filesystem::path& path) && {
  return std::move(*this).value(std::move(name), support::utf8::path_text(path));
}

Message Message::value(std::string name, const std::error_code& failure) && {
  return std::move(*this).value(std::move(name), failure.message());
}

Message Message::value(std::string name, const error::Error& failure) && {
  return std::move(*this).value(std::move(name), failure.display());
}

Message Message::details(error::Error error) && {
  details_ = std::make_unique<error::Error>(std::move(error));
  return std::move(*this);
}

std::string Message::display() const {
  std::string out = key_;
  for (const auto& [name, text] : values_) {
    out += ' ';
    out += name;
    out += '=';
    out += text;
  }
  return out;
}

std::string Message::debug() const {
  std::string out = "Message { details: ";
  out += details_ ? details_->debug() : "None";
  out += ", key: \"" + key_ + "\", values: {";
  const auto map = [&](const std::map<std::string, std::string>& entries) {
    bool first = true;
    for (const auto& [name, text] : entries) {
      out += first ? "" : ", ";
      out += "\"" + name + "\": \"" + text + "\"";
      first = false;
    }
  };
  map(values_);
  out += "}, labels: {";
  map(labels_);
  out += "} }";
  return out;
}

nlohmann::json Message::serialize() const {
  std::string text;
  write_text(text);
  return nlohmann::json::parse(text);
}

// The key is written unconditionally, so details put their comma after themselves and the maps put
// theirs before; an empty map adds nothing. With one value the text reads
// {"key":"backend.nameTaken","values":{"name":"a"}}.
void Message::write_text(std::string& out) const {
  const auto map = [&](const char* member, const std::map<std::string, std::string>& entries) {
    if (entries.empty()) return;
    out += ",\"";
    out += member;
    out += "\":{";
    bool first = true;
    for (const auto& [name, text] : entries) {
      if (!first) out += ',';
      support::json::append_string(out, name);
      out += ':';
      support::json::append_string(out, text);
      first = false;
    }
    out += '}';
  };
  out += '{';
  if (details_) {
    out += "\"details\":";
    details_->write_text(out);
    out += ',';
  }
  out += "\"key\":";
  support::json::append_string(out, key_);
  map("values", values_);
  map("labels", labels_);
  out += '}';
}

bool operator==(const Message& a, const Message& b) {
  return (a <=> b) == 0;
}

// The key first, then the parameters, the nested message last (none before one), so that
// a sorted list of messages reads in the order of their kinds.
std::strong_ordering operator<=>(const Message& a, const Message& b) {
  if (auto c = a.key_ <=> b.key_; c != 0) return c;
  if (auto c = a.values_ <=> b.values_; c != 0) return c;
  if (auto c = a.labels_ <=> b.labels_; c != 0) return c;
  // False orders before true, and two messages without details compare equal. Past this line both
  // pointers are set.
  if (!a.details_ || !b.details_) return (a.details_ != nullptr) <=> (b.details_ != nullptr);
  return *a.details_ <=> *b.details_;
}

}  // namespace kimbet::messages
