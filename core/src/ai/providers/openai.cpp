/*
 * Speaks the chat-completions format for several services, with the provider's id deciding the few
 * places where they differ. Each event is checked in full before its meaning is weighed, and only
 * the choice with index 0 feeds the answer. A finish reason can turn an event into an error but
 * does not end the answer; the "[DONE]" marker does. Failed responses are sorted by status first
 * and by error text second.
 */
#include "ai/providers/wire_support.h"
#include "ai/providers/wires.h"
#include "support/unicode.h"

namespace kimbet::ai::providers::openai {
namespace {

using detail::bad_stream;
using detail::contains;
using detail::Record;
using detail::text_member;

}  // namespace

// The streaming chat-completions form, spoken by OpenAI, DeepSeek, Qwen and custom endpoints.
class OpenAi final : public Wire {
 public:
  Result<Request> request(const Provider& provider, const support::Url& base,
                          std::string_view model, const Prompt& prompt,
                          std::optional<std::string_view> key) const override {
    std::string body = "{";
    if (prompt.max_tokens) {
      // OpenAI itself takes the newer name of the limit, the other services the older one. Without
      // a limit neither is sent and the service's default applies.
      body += provider.id == "openai" ? "\"max_completion_tokens\":" : "\"max_tokens\":";
      body += std::to_string(*prompt.max_tokens) + ",";
    }
    body += "\"messages\":[{\"content\":" + detail::quote(prompt.system) +
            ",\"role\":\"system\"},{\"content\":" + detail::quote(prompt.user) +
            ",\"role\":\"user\"}],\"model\":" + detail::quote(model) + ",\"stream\":true}";
    return detail::prepared(with_path(base, "/chat/completions"), std::move(body),
                            {{"Content-Type", "application/json"}}, {"Authorization", "Bearer "},
                            key);
  }

  Result<Delta> parse_event(std::string_view data) const override {
    // The marker is not JSON, so it has to be caught before the data is parsed.
    if (support::unicode::trim(data) == "[DONE]") return Delta{"", true};
    const auto value = detail::event_value(data);
    if (!value) return bad_stream();
    const auto chunk = Record::of(*value, {"error", "choices"});
    if (!chunk) return bad_stream();

    const json::Value* choices = chunk->get("choices");
    if (choices && !choices->is_array()) return bad_stream();
    // Every choice is read, so that a malformed one refuses the event wherever it stands.
    std::optional<Record> first_delta;
    std::optional<std::string> finish;
    bool found = false;
    bool tool_calls = false;
    // Stands in for absent choices, so that the loop runs zero times.
    static const std::vector<json::Value> kNone;
    for (const json::Value& item : choices ? choices->items() : kNone) {
      const auto choice = Record::of(item, {"index", "delta", "finish_reason"});
      if (!choice) return bad_stream();
      const json::Value* index = choice->get("index");
      // The index is mandatory, because it alone tells which answer a choice belongs to.
      if (index == nullptr || index->type() != json::Value::Type::Unsigned) return bad_stream();
      std::optional<std::string> reason;
      if (!text_member(*choice, "finish_reason", true, reason)) return bad_stream();
      std::optional<Record> delta;
      if (const json::Value* member = choice->get("delta")) {
        delta = Record::of(*member, {"content", "refusal", "tool_calls"});
        if (!delta) return bad_stream();
        // Only the types matter here; the values are read after the loop, from the chosen delta.
        std::optional<std::string> ignored;
        if (!text_member(*delta, "content", true, ignored) ||
            !text_member(*delta, "refusal", true, ignored))
          return bad_stream();
      }
      // With indexes 1, 0, 0 the first is checked and skipped, the second is taken, and the third
      // is checked and skipped.
      if (found || index->unsigned_number() != 0) continue;
      found = true;
      first_delta = delta;
      finish = std::move(reason);
      if (delta) {
        const json::Value* calls = delta->get("tool_calls");
        // An explicit null counts as no tool calls.
        tool_calls = calls != nullptr && !calls->is_null();
      }
    }
    if (const json::Value* error = chunk->get("error"); error && !error->is_null())
      return messages::Message("backend.aiService");
    // Reached by a chunk with an empty choices list, such as one that reports only usage; it adds
    // nothing.
    if (!found) return Delta{};
    if (tool_calls) return messages::Message("backend.aiTools");
    std::optional<std::string> content;
    std::optional<std::string> refusal;
    if (first_delta) {
      // The results can be ignored: the same members passed the same checks in the loop.
      text_member(*first_delta, "content", true, content);
      text_member(*first_delta, "refusal", true, refusal);
    }
    // An empty refusal string is no refusal, so such an event still delivers its content.
    if (refusal && !refusal->empty()) return messages::Message("backend.aiEmpty");
    if (finish == "length") return messages::Message("backend.aiTruncated");
    if (finish == "content_filter") return messages::Message("backend.aiEmpty");
    // A finish reason of "stop" also lands here, with `done` still false until the marker arrives.
    return Delta{content.value_or(""), false};
  }

  error::Error map_status(const Provider& provider, std::uint16_t status,
                          std::string_view body) const override {
    const std::string text = error_text(body);
    const bool model_missing =
        contains(text, "model_not_found") || contains(text, "model not found");
    // Left empty when the status and text settle nothing; the fallback for the status then takes
    // over at the end.
    std::string_view reason;
    switch (status) {
      case 400:
        // An unpaid account is looked for before a missing model, so a text with both gives the
        // quota reason.
        reason = contains(text, "arrearage") ? "backend.aiQuota"
                 : model_missing             ? "backend.aiModelMissing"
                                             : "";
        break;
      case 401:
      case 403:
        reason = "backend.aiAuthentication";
        break;
      case 402:
        reason = "backend.aiQuota";
        break;
      case 404:
        // A built-in base URL is fixed, so a 404 there points to the model. A custom address may
        // itself be wrong, so the model is blamed only when the text says so.
        reason = !model_missing && provider.id == "custom" ? "backend.aiEndpoint"
                                                           : "backend.aiModelMissing";
        break;
      case 422:
        reason = model_missing ? "backend.aiModelMissing" : "";
        break;
      case 429:
        // Status 429 covers both a spent quota and too many requests, and only the text tells them
        // apart. With "insufficient_quota" it is the quota; with neither that nor a rate-limit
        // phrase the less specific reason is used.
        reason = contains(text, "insufficient_quota") ? "backend.aiQuota"
                 : contains(text, "rate_limit") || contains(text, "limit_requests")
                     ? "backend.aiRateLimited"
                     : "backend.aiRateLimit";
        break;
      default:
        break;
    }
    return http_error(status, std::string(reason.empty() ? detail::fallback(status) : reason));
  }
};

const Wire& form() {
  static const OpenAi wire;
  return wire;
}

}  // namespace kimbet::ai::providers::openai
