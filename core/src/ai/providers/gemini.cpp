/*
 * Speaks Gemini's content-generation format, where the model name is part of the URL and not of
 * the body. An event is read in two stages: first every part of interest is checked for shape,
 * then error, blocked prompt and finish reason are weighed in that order. Only the first candidate
 * supplies text and a finish reason. The answer ends with a finish reason, not with a separate
 * closing event.
 */
#include "ai/providers/wire_support.h"
#include "ai/providers/wires.h"

namespace kimbet::ai::providers::gemini {
namespace {

using detail::bad_stream;
using detail::contains;
using detail::Record;
using detail::text_member;

// One path segment: every byte outside 0x21-0x7E and each of "#%/<>?\`{} escaped.
std::string path_segment(std::string_view text) {
  static constexpr std::string_view kEscaped = "\"#%/<>?\\`{}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // `char` may be signed, and a negative value would break both the range test and the table
    // index. The byte 0xC3 gives the digits 'C' and '3', so "é" in UTF-8 becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    // The percent sign is escaped too, so a name is taken literally: "a/b" becomes "a%2Fb", and
    // "a%2Fb" becomes "a%252Fb".
    if (byte < 0x21 || byte > 0x7E || kEscaped.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// What one candidate says: its text and its finish reason. False when it is malformed.
bool read_candidate(const json::Value& value, std::string& text,
                    std::optional<std::string>& finish) {
  const auto candidate = Record::of(value, {"content", "finishReason"});
  if (!candidate || !text_member(*candidate, "finishReason", true, finish)) return false;
  const json::Value* content_value = candidate->get("content");
  // A candidate without content is valid; it may carry just a finish reason.
  if (content_value == nullptr || content_value->is_null()) return true;
  const auto content = Record::of(*content_value, {"parts"});
  if (!content) return false;
  const json::Value* parts = content->get("parts");
  if (parts == nullptr) return true;
  if (!parts->is_array()) return false;
  for (const json::Value& item : parts->items()) {
    const auto part = Record::of(item, {"text", "thought"});
    std::optional<std::string> piece;
    if (!part || !text_member(*part, "text", true, piece)) return false;
    const json::Value* thought = part->get("thought");
    if (thought && thought->type() != json::Value::Type::Bool) return false;
    // Thought parts are checked like the others but kept out of the answer. The remaining pieces
    // are joined in order with nothing between them.
    if (piece && !(thought && thought->boolean())) text += *piece;
  }
  return true;
}

}  // namespace

// The streaming content-generation form of Gemini.
class Gemini final : public Wire {
 public:
  Result<Request> request(const Provider&, const support::Url& base, std::string_view model,
                          const Prompt& prompt,
                          std::optional<std::string_view> key) const override {
    support::Url url = base;
    if (!url.path.empty() && url.path.back() == '/') url.path.pop_back();
    // The colon is not among the escaped characters, so the method suffix survives while a slash
    // in the model name cannot start a new path segment.
    url.path += "/models/" + path_segment(std::string(model) + ":streamGenerateContent");
    // Asks for server-sent events, the form `parse_event` reads; any query of the base URL is
    // replaced.
    url.query = "alt=sse";
    std::string body = "{\"contents\":[{\"parts\":[{\"text\":" + detail::quote(prompt.user) +
                       "}],\"role\":\"user\"}],";
    // The optional member brings its own trailing comma, so the body stays valid JSON with or
    // without it.
    if (prompt.max_tokens)
      body +=
          "\"generationConfig\":{\"maxOutputTokens\":" + std::to_string(*prompt.max_tokens) + "},";
    body += "\"systemInstruction\":{\"parts\":[{\"text\":" + detail::quote(prompt.system) + "}]}}";
    return detail::prepared(std::move(url), std::move(body), {{"Content-Type", "application/json"}},
                            {"x-goog-api-key", ""}, key);
  }

  Result<Delta> parse_event(std::string_view data) const override {
    const auto value = detail::event_value(data);
    if (!value) return bad_stream();
    const auto response = Record::of(*value, {"candidates", "promptFeedback", "error"});
    if (!response) return bad_stream();

    const json::Value* candidates = response->get("candidates");
    if (candidates && !candidates->is_array()) return bad_stream();
    std::string text;
    std::optional<std::string> finish;
    for (std::size_t i = 0; candidates && i < candidates->items().size(); ++i) {
      std::string other_text;
      std::optional<std::string> other_finish;
      // Later candidates are read into throwaway variables: they add nothing to the answer, but a
      // malformed one still refuses the event.
      if (!read_candidate(candidates->items()[i], i == 0 ? text : other_text,
                          i == 0 ? finish : other_finish))
        return bad_stream();
    }
    std::optional<std::string> block_reason;
    if (const json::Value* feedback = response->get("promptFeedback");
        feedback && !feedback->is_null()) {
      const auto record = Record::of(*feedback, {"blockReason"});
      if (!record || !text_member(*record, "blockReason", true, block_reason)) return bad_stream();
    }

    if (const json::Value* error = response->get("error"); error && !error->is_null())
      return messages::Message("backend.aiService");
    // Must come before the test for missing candidates: a blocked prompt may have none, and would
    // otherwise pass as an empty delta.
    if (block_reason) return messages::Message("backend.aiEmpty");
    if (!candidates || candidates->items().empty()) return Delta{};
    // No reason, or the unspecified one, means that more events follow.
    if (!finish || *finish == "FINISH_REASON_UNSPECIFIED") return Delta{std::move(text), false};
    // The closing event can carry text as well, so the last piece is returned together with
    // `done`.
    if (*finish == "STOP") return Delta{std::move(text), true};
    if (*finish == "MAX_TOKENS") return messages::Message("backend.aiTruncated");
    if (*finish == "UNEXPECTED_TOOL_CALL" || *finish == "MALFORMED_FUNCTION_CALL")
      return messages::Message("backend.aiTools");
    // Every other finish reason, "SAFETY" for example, counts as an answer withheld, and the text
    // of this event is dropped.
    return messages::Message("backend.aiEmpty");
  }

  error::Error map_status(const Provider&, std::uint16_t status,
                          std::string_view body) const override {
    const std::string text = error_text(body);
    std::string_view reason = detail::fallback(status);
    // Gemini reports a bad key with status 400, which the status tests below would miss. The text
    // "api_key_invalid" comes from the "reason" of a "details" entry that `error_text` collects.
    if (contains(text, "api_key_invalid") || contains(text, "api key not valid"))
      reason = "backend.aiAuthentication";
    else if (status == 404 || contains(text, "not_found"))
      reason = "backend.aiModelMissing";
    else if (status == 401 || status == 403)
      reason = "backend.aiAuthentication";
    else if (status == 429)
      reason = "backend.aiRateLimit";
    return http_error(status, std::string(reason));
  }
};

const Wire& form() {
  static const Gemini wire;
  return wire;
}

}  // namespace kimbet::ai::providers::gemini
