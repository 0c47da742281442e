#pragma once
// What the three wire formats share inside this folder: the key check, the body writer
// and the strict reading of event records.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "ai/providers/providers.h"
#include "json/reader.h"

namespace kimbet::ai::providers::detail {

// The header that carries an API key: its name and what stands before the key.
struct KeyHeader {
  std::string_view name;
  std::string_view prefix;
};

// The POST with the headers "Accept", then `headers`, then the key header (marked sensitive)
// when a key is given. Fails with "backend.invalid" (subject "ui.apiKey") when the key holds
// a byte below 0x20 other than TAB, or 0x7F.
Result<Request> prepared(support::Url url, std::string body, std::initializer_list<Header> headers,
                         KeyHeader key_header, std::optional<std::string_view> key);

// A JSON string literal.
std::string quote(std::string_view text);

// Plain, case-sensitive containment, as the status rules test error texts.
inline bool contains(std::string_view text, std::string_view pattern) {
  return text.find(pattern) != std::string_view::npos;
}

// The reason of a status that no rule of a wire names: "backend.aiRedirect" for 300-399,
// else "backend.aiService".
std::string_view fallback(std::uint16_t status);

// "backend.aiStream", the refusal of data of the wrong shape.
error::Error bad_stream();

// One event record: a JSON object whose members named in `listed` each occur at most once
// (other members are ignored, repeated or not).
class Record {
 public:
  static std::optional<Record> of(const json::Value& value,
                                  std::initializer_list<std::string_view> listed);
  // The member, or null when it is absent.
  const json::Value* get(std::string_view key) const { return value_->find(key); }

 private:
  explicit Record(const json::Value& value) : value_(&value) {}
  const json::Value* value_;
};

// Reads a text member: absent (or null when `null_ok`) leaves `out` empty; a string sets
// it; any other value answers false.
bool text_member(const Record& record, std::string_view key, bool null_ok,
                 std::optional<std::string>& out);

// The whole data as one JSON value with only white space around it.
std::optional<json::Value> event_value(std::string_view data);

}  // namespace kimbet::ai::providers::detail
