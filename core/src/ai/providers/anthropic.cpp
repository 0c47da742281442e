/*
 * Speaks Anthropic's messages format: builds the request body as text, reads one stream event at a
 * time and sorts failed responses into reasons. Event parsing checks the shape of the nested
 * records before it looks at the event type, so a malformed event is refused whatever its type.
 * Text comes from one kind of event and the end of the answer from another, so no state is kept
 * between calls.
 */
#include "ai/providers/wire_support.h"
#include "ai/providers/wires.h"

namespace kimbet::ai::providers::anthropic {
namespace {

using detail::bad_stream;
using detail::contains;
using detail::Record;
using detail::text_member;

// A nested record that may be absent or null; false when it is of another shape.
bool nested(const Record& outer, std::string_view key,
            std::initializer_list<std::string_view> listed, std::optional<Record>& out) {
  const json::Value* member = outer.get(key);
  // Absent passes with `out` untouched, so callers hand in an empty optional and test it
  // afterwards.
  if (member == nullptr || member->is_null()) return true;
  out = Record::of(*member, listed);
  return out.has_value();
}

}  // namespace

// The streaming messages form of Anthropic.
class Anthropic final : public Wire {
 public:
  Result<Request> request(const Provider&, const support::Url& base, std::string_view model,
                          const Prompt& prompt,
                          std::optional<std::string_view> key) const override {
    // The token limit is always sent, because this API requires it; 4096 stands in when the prompt
    // sets none.
    std::string body = "{\"max_tokens\":" + std::to_string(prompt.max_tokens.value_or(4096)) +
                       ",\"messages\":[{\"content\":" + detail::quote(prompt.user) +
                       ",\"role\":\"user\"}],\"model\":" + detail::quote(model) +
                       ",\"stream\":true,\"system\":" + detail::quote(prompt.system) + "}";
    return detail::prepared(
        with_path(base, "/messages"), std::move(body),
        {{"anthropic-version", "2023-06-01"}, {"Content-Type", "application/json"}},
        {"x-api-key", ""}, key);
  }

  Result<Delta> parse_event(std::string_view data) const override {
    const auto value = detail::event_value(data);
    if (!value) return bad_stream();
    const auto event = Record::of(*value, {"type", "delta", "error"});
    if (!event) return bad_stream();
    std::optional<std::string> type;
    // `text_member` can succeed with the member absent, so the second test is what makes the type
    // mandatory.
    if (!text_member(*event, "type", false, type) || !type) return bad_stream();

    std::optional<Record> delta;
    std::optional<std::string> delta_type;
    std::optional<std::string> text;
    std::optional<std::string> stop_reason;
    if (!nested(*event, "delta", {"type", "text", "stop_reason"}, delta)) return bad_stream();
    if (delta && (!text_member(*delta, "type", false, delta_type) ||
                  !text_member(*delta, "text", true, text) ||
                  !text_member(*delta, "stop_reason", true, stop_reason)))
      return bad_stream();
    std::optional<Record> error;
    std::optional<std::string> error_type;
    if (!nested(*event, "error", {"type"}, error)) return bad_stream();
    if (error && !text_member(*error, "type", false, error_type)) return bad_stream();

    if (*type == "error") {
      // An absent error type compares unequal to every string and so ends as the general service
      // error.
      if (error_type == "authentication_error" || error_type == "permission_error")
        return messages::Message("backend.aiAuthentication");
      if (error_type == "rate_limit_error") return messages::Message("backend.aiRateLimited");
      return messages::Message("backend.aiService");
    }
    if (*type == "message_stop") return Delta{"", true};
    // The stop reason arrives before the closing event. A normal one such as "end_turn" matches
    // nothing here and gives an empty delta; "message_stop" then reports the end.
    if (*type == "message_delta") {
      if (stop_reason == "refusal") return messages::Message("backend.aiEmpty");
      if (stop_reason == "tool_use") return messages::Message("backend.aiTools");
      if (stop_reason == "max_tokens") return messages::Message("backend.aiTruncated");
    }
    // Deltas of other types, and events such as "ping", fall through to an empty delta instead of
    // failing the stream.
    if (*type == "content_block_delta" && delta_type == "text_delta")
      return Delta{text.value_or(""), false};
    return Delta{};
  }

  error::Error map_status(const Provider&, std::uint16_t status,
                          std::string_view body) const override {
    const std::string text = error_text(body);
    std::string_view reason = detail::fallback(status);
    // Order matters: the text is tested for billing trouble before the status is. A 400 whose
    // message mentions a "credit balance" becomes the quota reason, and a 403 with "billing_error"
    // does too, not authentication. The needles are lowercase because `error_text` lowercases.
    if (contains(text, "credit balance") || contains(text, "billing_error"))
      reason = "backend.aiQuota";
    else if (status == 404 || contains(text, "not_found_error"))
      reason = "backend.aiModelMissing";
    else if (status == 429 || contains(text, "rate_limit_error"))
      reason = "backend.aiRateLimited";
    else if (status == 401 || status == 403)
      reason = "backend.aiAuthentication";
    return http_error(status, std::string(reason));
  }
};

const Wire& form() {
  // Built once on first use, which the language makes thread-safe; sharing it works because the
  // class has no members to change.
  static const Anthropic wire;
  return wire;
}

}  // namespace kimbet::ai::providers::anthropic
