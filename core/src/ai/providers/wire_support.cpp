/*
 * Builds the streaming POST that carries a request and reads event records strictly. For a record,
 * event_value parses the data, Record::of checks the resulting object, and text_member takes
 * strings out of it. A Record only points at its json::Value, so that value must outlive it.
 */
#include "ai/providers/wire_support.h"

#include <algorithm>

#include "support/json_text.h"

namespace kimbet::ai::providers::detail {

Result<Request> prepared(support::Url url, std::string body, std::initializer_list<Header> headers,
                         KeyHeader key_header, std::optional<std::string_view> key) {
  Request request{"POST", std::move(url), {{"Accept", "text/event-stream"}}, std::move(body)};
  request.headers.insert(request.headers.end(), headers);
  // No key means no key header, while an empty key still gets a header that holds just the prefix.
  if (!key) return request;
  const bool refused = std::any_of(key->begin(), key->end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Without the cast, bytes from 0x80 up would be negative where char is signed, count as below
    // 0x20 and be refused.
    return (byte < 0x20 && byte != 0x09) || byte == 0x7F;
  });
  if (refused) return messages::Message("backend.invalid").label("subject", "ui.apiKey");
  request.headers.push_back(
      {std::string(key_header.name), std::string(key_header.prefix) + std::string(*key), true});
  return request;
}

std::string quote(std::string_view text) {
  std::string out;
  support::json::append_string(out, text);
  return out;
}

std::string_view fallback(std::uint16_t status) {
  return status >= 300 && status <= 399 ? "backend.aiRedirect" : "backend.aiService";
}

error::Error bad_stream() {
  return messages::Message("backend.aiStream");
}

std::optional<Record> Record::of(const json::Value& value,
                                 std::initializer_list<std::string_view> listed) {
  if (!value.is_object()) return std::nullopt;
  for (std::string_view name : listed) {
    // `get` answers a single member, so a repeat would go unnoticed later: {"a":1,"a":2} is
    // refused here when "a" is listed.
    const auto count =
        std::count_if(value.members().begin(), value.members().end(),
                      [name](const json::Value::Member& m) { return m.key == name; });
    if (count > 1) return std::nullopt;
  }
  return Record(value);
}

bool text_member(const Record& record, std::string_view key, bool null_ok,
                 std::optional<std::string>& out) {
  const json::Value* member = record.get(key);
  // `out` is left as it was, not cleared, so callers pass in an empty optional.
  if (member == nullptr || (null_ok && member->is_null())) return true;
  if (!member->is_string()) return false;
  out = member->string();
  return true;
}

std::optional<json::Value> event_value(std::string_view data) {
  auto parsed = json::parse(data);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

}  // namespace kimbet::ai::providers::detail
