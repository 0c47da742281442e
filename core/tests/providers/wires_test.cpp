// The providers' table, the shared helpers and the three wire formats: what goes on the
// wire, how each event reads and how each failed status is named.

#include <gtest/gtest.h>

#include "ai/providers/providers.h"
#include "print_error.h"

namespace kimbet::ai::providers {
namespace {

using support::Url;

Url url(std::string_view text) {
  auto parsed = Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Url());
}

const Provider& provider(std::string_view id) {
  return *find(id);
}

std::string key_of(const Result<Delta>& delta) {
  return delta ? "" : delta.error().message()->key();
}

std::string reason(const error::Error& error) {
  return error.message()->labels().at("reason");
}

TEST(AiProviders, TableIsFoundByExactId) {
  for (std::string_view id : {"openai", "anthropic", "deepseek", "qwen", "gemini", "custom"})
    EXPECT_EQ(find(id)->id, id);
  EXPECT_EQ(find("OpenAI"), nullptr);
  EXPECT_EQ(find(""), nullptr);
  EXPECT_EQ(find("gemini")->wire, WireKind::Gemini);
  EXPECT_EQ(find("anthropic")->wire, WireKind::Anthropic);
  EXPECT_EQ(find("qwen")->wire, WireKind::OpenAi);
  for (const Provider& each : PROVIDERS) {
    if (each.id == "custom") continue;
    const Url base = url(each.base);
    EXPECT_EQ(base.scheme, "https");
    EXPECT_FALSE(base.query);
    EXPECT_NE(base.path, "/");
  }
}

TEST(AiProviders, WithPathDropsTrailingSlashesOnly) {
  for (const auto& [base, joined] : {
           std::pair{"https://h.example/v1", "https://h.example/v1/chat/completions"},
           {"https://h.example/v1/", "https://h.example/v1/chat/completions"},
           {"https://h.example/v1//", "https://h.example/v1/chat/completions"},
           {"https://h.example/", "https://h.example/chat/completions"},
           {"http://h.example:8080/a/b?x=1", "http://h.example:8080/a/b/chat/completions?x=1"},
       })
    EXPECT_EQ(with_path(url(base), "/chat/completions").text(), joined) << base;
}

TEST(AiProviders, ErrorTextCollectsStringMembersLowercased) {
  for (const auto& [body, text] : {
           std::pair{R"(<html>Bad Gateway</html>)", ""},
           {R"({"error":"Nope"})", ""},
           {R"({"code":"Bad_Key","message":"Key Not Valid"})", "bad_key key not valid"},
           {R"([{"error":{"code":"A"}},{"error":{"code":"B"}}])", "a"},
           {R"({"error":{"code":400,"status":"NOT_FOUND","message":"Gone"}})", "not_found gone"},
           {R"({"error":{"message":"M","type":"T","code":"C","status":"S",)"
            R"("details":[{"reason":"API_KEY_INVALID"},"x",{"reason":7},{"reason":"R2"}]}})",
            "c t s api_key_invalid r2 m"},
           {R"({"error":{"message":"Ünï"}})", "Ünï"},
           {R"([])", ""},
       })
    EXPECT_EQ(error_text(body), text) << body;
}

TEST(AiProviders, HttpErrorCarriesStatusAndReason) {
  const error::Error error = http_error(404, "backend.aiModelMissing");
  EXPECT_EQ(error, error::Error(messages::Message("backend.aiHttp")
                                    .value("status", "404")
                                    .label("reason", "backend.aiModelMissing")));
}

struct Sent {
  std::string_view provider;
  std::string_view base;
  std::optional<std::uint32_t> max_tokens;
  std::string url;
  std::vector<Header> headers;
  std::string body;
};

TEST(AiWires, RequestsAreByteExact) {
  const Header accept{"Accept", "text/event-stream"};
  const Header json{"Content-Type", "application/json"};
  const std::string messages =
      R"("messages":[{"content":"Sys \"q\"","role":"system"},{"content":"Üser\n","role":"user"}],)"
      R"("model":"m-1","stream":true})";
  const Sent cases[] = {
      {"openai",
       "https://o.example/v1",
       std::nullopt,
       "https://o.example/v1/chat/completions",
       {accept, json, {"Authorization", "Bearer sk-1", true}},
       "{" + messages},
      {"openai",
       "https://o.example/v1/",
       1,
       "https://o.example/v1/chat/completions",
       {accept, json, {"Authorization", "Bearer sk-1", true}},
       R"({"max_completion_tokens":1,)" + messages},
      {"deepseek",
       "https://d.example/v1",
       1,
       "https://d.example/v1/chat/completions",
       {accept, json, {"Authorization", "Bearer sk-1", true}},
       R"({"max_tokens":1,)" + messages},
      {"custom",
       "http://127.0.0.1:9/",
       1,
       "http://127.0.0.1:9/chat/completions",
       {accept, json, {"Authorization", "Bearer sk-1", true}},
       R"({"max_tokens":1,)" + messages},
      {"anthropic",
       "https://a.example/v1",
       std::nullopt,
       "https://a.example/v1/messages",
       {accept, {"anthropic-version", "2023-06-01"}, json, {"x-api-key", "sk-1", true}},
       R"({"max_tokens":4096,"messages":[{"content":"Üser\n","role":"user"}],"model":"m-1",)"
       R"("stream":true,"system":"Sys \"q\""})"},
      {"anthropic",
       "https://a.example/v1",
       1,
       "https://a.example/v1/messages",
       {accept, {"anthropic-version", "2023-06-01"}, json, {"x-api-key", "sk-1", true}},
       R"({"max_tokens":1,"messages":[{"content":"Üser\n","role":"user"}],"model":"m-1",)"
       R"("stream":true,"system":"Sys \"q\""})"},
      {"gemini",
       "https://g.example/v1beta",
       std::nullopt,
       "https://g.example/v1beta/models/m-1:streamGenerateContent?alt=sse",
       {accept, json, {"x-goog-api-key", "sk-1", true}},
       R"({"contents":[{"parts":[{"text":"Üser\n"}],"role":"user"}],)"
       R"("systemInstruction":{"parts":[{"text":"Sys \"q\""}]}})"},
      {"gemini",
       "https://g.example/v1beta/?old=1",
       1,
       "https://g.example/v1beta/models/m-1:streamGenerateContent?alt=sse",
       {accept, json, {"x-goog-api-key", "sk-1", true}},
       R"({"contents":[{"parts":[{"text":"Üser\n"}],"role":"user"}],)"
       R"("generationConfig":{"maxOutputTokens":1},)"
       R"("systemInstruction":{"parts":[{"text":"Sys \"q\""}]}})"},
  };
  for (const Sent& sent : cases) {
    const Provider& p = provider(sent.provider);
    const auto request = wire(p.wire).request(p, url(sent.base), "m-1",
                                              {sent.max_tokens, "Sys \"q\"", "Üser\n"}, "sk-1");
    ASSERT_TRUE(request) << sent.provider;
    EXPECT_EQ(request->url.text(), sent.url) << sent.provider;
    EXPECT_EQ(request->headers, sent.headers) << sent.provider;
    EXPECT_EQ(request->body, sent.body) << sent.provider;
  }
}

TEST(AiWires, KeyIsCheckedAndOptional) {
  const error::Error refused(messages::Message("backend.invalid").label("subject", "ui.apiKey"));
  for (const Provider& p : PROVIDERS) {
    const Wire& w = wire(p.wire);
    const Url base = url("https://h.example/v1");
    for (std::string_view bad : {std::string_view("sk\n1"), std::string_view("sk\r"),
                                 std::string_view("sk\0", 3), std::string_view("sk\x7f")}) {
      const auto request = w.request(p, base, "m", {}, bad);
      ASSERT_FALSE(request) << p.id;
      EXPECT_EQ(request.error(), refused);
    }
    EXPECT_TRUE(w.request(p, base, "m", {}, "sk\t1")) << p.id;
    const auto keyless = w.request(p, base, "m", {}, std::nullopt);
    ASSERT_TRUE(keyless);
    for (const Header& header : keyless->headers) EXPECT_FALSE(header.sensitive) << p.id;
  }
}

TEST(AiWires, GeminiModelStaysOnePathSegment) {
  const auto request = wire(WireKind::Gemini)
                           .request(provider("gemini"), url("https://g.example/v1beta"),
                                    "a/b c%\"#?{}é:x", {}, std::nullopt);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url.path,
            "/v1beta/models/a%2Fb%20c%25%22%23%3F%7B%7D%C3%A9:x:streamGenerateContent");
  EXPECT_EQ(request->url.query, "alt=sse");
}

struct Event {
  std::string_view data;
  std::string text;  // the delta's text, or the error key
  bool done = false;
};

void expect_events(WireKind kind, std::initializer_list<Event> events) {
  for (const Event& event : events) {
    const auto delta = wire(kind).parse_event(event.data);
    if (delta) {
      EXPECT_EQ(*delta, (Delta{event.text, event.done})) << event.data;
    } else {
      EXPECT_EQ(key_of(delta), event.text) << event.data;
      EXPECT_TRUE(delta.error().message()->values().empty());
    }
  }
}

TEST(AiWires, OpenAiEvents) {
  expect_events(
      WireKind::OpenAi,
      {
          {"[DONE]", "", true},
          {" \n[DONE]\u3000", "", true},
          {"[DONE]x", "backend.aiStream"},
          {R"({"choices":[{"index":0,"delta":{"content":"Hi"}}]})", "Hi"},
          {R"({"choices":[{"index":0,"delta":{"content":"Hi"}}]} x)", "backend.aiStream"},
          {R"({"choices":[]})", ""},
          {R"({})", ""},
          {R"({"choices":null})", "backend.aiStream"},
          {R"({"choices":[{"index":1,"delta":{"content":"B"}}]})", ""},
          {R"({"choices":[{"index":1,"delta":{"content":"B"}},{"index":0,"delta":{"content":"A"}}]})",
           "A"},
          {R"({"choices":[{"delta":{"content":"A"}}]})", "backend.aiStream"},
          {R"({"choices":[{"index":-1}]})", "backend.aiStream"},
          {R"({"choices":[{"index":0,"delta":{"content":5}}]})", "backend.aiStream"},
          {R"({"choices":[{"index":0,"delta":{"content":"A","content":"B"}}]})",
           "backend.aiStream"},
          {R"({"choices":[{"index":0,"index":0}]})", "backend.aiStream"},
          {R"({"choices":[],"choices":[]})", "backend.aiStream"},
          {R"({"choices":[{"index":0,"delta":{"content":"A"},"extra":1,"extra":2}]})", "A"},
          {R"({"error":null,"choices":[{"index":0,"delta":{"content":"A"}}]})", "A"},
          {R"({"error":{"message":"x"},"choices":[{"index":0,"delta":{"content":"A"}}]})",
           "backend.aiService"},
          {R"({"error":"x"})", "backend.aiService"},
          {R"({"error":3})", "backend.aiService"},
          {R"({"choices":[{"index":0,"delta":{"tool_calls":[]}}]})", "backend.aiTools"},
          {R"({"choices":[{"index":0,"delta":{"tool_calls":null,"content":"A"}}]})", "A"},
          {R"({"choices":[{"index":0,"delta":{"refusal":"","content":"A"}}]})", "A"},
          {R"({"choices":[{"index":0,"delta":{"refusal":"No","content":"A"}}]})",
           "backend.aiEmpty"},
          {R"({"choices":[{"index":0,"delta":{"content":"A"},"finish_reason":"stop"}]})", "A"},
          {R"({"choices":[{"index":0,"delta":{},"finish_reason":"length"}]})",
           "backend.aiTruncated"},
          {R"({"choices":[{"index":0,"finish_reason":"content_filter"}]})", "backend.aiEmpty"},
          {R"({"choices":[{"index":0,"delta":{"content":null},"finish_reason":null}]})", ""},
      });
}

TEST(AiWires, AnthropicEvents) {
  expect_events(
      WireKind::Anthropic,
      {
          {"[DONE]", "backend.aiStream"},
          {R"({"delta":{}})", "backend.aiStream"},
          {R"({"type":null})", "backend.aiStream"},
          {R"({"type":"message_stop"})", "", true},
          {R"({"type":"message_stop","type":"ping"})", "backend.aiStream"},
          {R"({"type":"ping"})", ""},
          {R"({"type":"some_later_kind","delta":{"type":"text_delta","text":"x"}})", ""},
          {R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}})", "Hi"},
          {R"({"type":"content_block_delta","delta":{"type":"text_delta","text":null}})", ""},
          {R"({"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})",
           ""},
          {R"({"type":"content_block_delta","delta":{"type":"text_delta","text":1}})",
           "backend.aiStream"},
          {R"({"type":"content_block_delta","delta":null})", ""},
          {R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})", ""},
          {R"({"type":"message_delta","delta":{"stop_reason":"refusal"}})", "backend.aiEmpty"},
          {R"({"type":"message_delta","delta":{"stop_reason":"tool_use"}})", "backend.aiTools"},
          {R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})",
           "backend.aiTruncated"},
          {R"({"type":"error"})", "backend.aiService"},
          {R"({"type":"error","error":{}})", "backend.aiService"},
          {R"({"type":"error","error":{"type":"overloaded_error"}})", "backend.aiService"},
          {R"({"type":"error","error":{"type":"permission_error"}})", "backend.aiAuthentication"},
          {R"({"type":"error","error":{"type":"authentication_error"}})",
           "backend.aiAuthentication"},
          {R"({"type":"error","error":{"type":"rate_limit_error"}})", "backend.aiRateLimited"},
      });
}

TEST(AiWires, GeminiEvents) {
  const std::string parts =
      R"({"candidates":[{"content":{"parts":[{"text":"Think","thought":true},)"
      R"({"text":"A"},{"thought":false},{"text":"B","thought":false}]}}]})";
  expect_events(
      WireKind::Gemini,
      {
          {"[DONE]", "backend.aiStream"},
          {"{}", ""},
          {R"({"candidates":[]})", ""},
          {parts, "AB"},
          {R"({"candidates":[{"content":{"parts":[{"text":"A"}]},"finishReason":"STOP"}]})", "A",
           true},
          {R"({"candidates":[{"finishReason":"STOP"}]})", "", true},
          {R"({"candidates":[{"content":{"parts":[{"text":"A"}]},"finishReason":"FINISH_REASON_UNSPECIFIED"}]})",
           "A"},
          {R"({"candidates":[{"content":{"parts":[{"text":"A"}]},"finishReason":"MAX_TOKENS"}]})",
           "backend.aiTruncated"},
          {R"({"candidates":[{"finishReason":"MALFORMED_FUNCTION_CALL"}]})", "backend.aiTools"},
          {R"({"candidates":[{"finishReason":"UNEXPECTED_TOOL_CALL"}]})", "backend.aiTools"},
          {R"({"candidates":[{"finishReason":"SAFETY"}]})", "backend.aiEmpty"},
          {R"({"candidates":[{"content":{"parts":[{"text":"A"}]}},{"content":{"parts":[{"text":"B"}]}}]})",
           "A"},
          {R"({"candidates":[{"content":{"parts":[{"text":"A"}]}},{"content":7}]})",
           "backend.aiStream"},
          {R"({"candidates":[{"content":{"parts":[{"text":"A","text":"B"}]}}]})",
           "backend.aiStream"},
          {R"({"candidates":[{"content":{"parts":[{"text":"A","thought":"yes"}]}}]})",
           "backend.aiStream"},
          {R"({"promptFeedback":{},"candidates":[{"content":{"parts":[{"text":"A"}]}}]})", "A"},
          {R"({"promptFeedback":{"blockReason":""},"candidates":[{"content":{"parts":[{"text":"A"}]}}]})",
           "backend.aiEmpty"},
          {R"({"promptFeedback":{"blockReason":"SAFETY"},"error":{}})", "backend.aiService"},
          {R"({"error":false,"candidates":"x"})", "backend.aiStream"},
          {R"({"error":false})", "backend.aiService"},
          {R"({"error":null})", ""},
      });
}

struct Status {
  std::string_view provider;
  std::uint16_t status;
  std::string_view body;
  std::string_view reason;
};

TEST(AiWires, StatusesAreNamed) {
  const Status cases[] = {
      {"openai", 400, R"({"error":{"code":"Arrearage"}})", "backend.aiQuota"},
      {"qwen", 400, R"({"error":{"message":"Model not found"}})", "backend.aiModelMissing"},
      {"openai", 400, "", "backend.aiService"},
      {"openai", 401, "", "backend.aiAuthentication"},
      {"openai", 402, "", "backend.aiQuota"},
      {"openai", 403, "", "backend.aiAuthentication"},
      {"custom", 404, "", "backend.aiEndpoint"},
      {"openai", 404, "", "backend.aiModelMissing"},
      {"custom", 404, R"({"error":{"code":"model_not_found"}})", "backend.aiModelMissing"},
      {"openai", 422, R"({"error":{"code":"model_not_found"}})", "backend.aiModelMissing"},
      {"openai", 422, "", "backend.aiService"},
      {"openai", 429, R"({"error":{"code":"insufficient_quota"}})", "backend.aiQuota"},
      {"openai", 429, R"({"error":{"code":"x_rate_limit_y"}})", "backend.aiRateLimited"},
      {"deepseek", 429, R"({"error":{"type":"limit_requests"}})", "backend.aiRateLimited"},
      {"openai", 429, "<html>", "backend.aiRateLimit"},
      {"openai", 500, R"({"error":{"code":"model_not_found"}})", "backend.aiService"},
      {"openai", 302, "", "backend.aiRedirect"},
      {"openai", 399, "", "backend.aiRedirect"},
      {"anthropic", 400, R"({"error":{"message":"Your credit balance is too low"}})",
       "backend.aiQuota"},
      {"anthropic", 402, R"({"error":{"type":"billing_error"}})", "backend.aiQuota"},
      {"anthropic", 401, R"({"error":{"type":"not_found_error"}})", "backend.aiModelMissing"},
      {"anthropic", 404, "", "backend.aiModelMissing"},
      {"anthropic", 500, R"({"error":{"type":"rate_limit_error"}})", "backend.aiRateLimited"},
      {"anthropic", 429, "", "backend.aiRateLimited"},
      {"anthropic", 403, "", "backend.aiAuthentication"},
      {"anthropic", 529, "<html>", "backend.aiService"},
      {"anthropic", 301, "", "backend.aiRedirect"},
      {"gemini", 400, R"({"error":{"details":[{"reason":"API_KEY_INVALID"}]}})",
       "backend.aiAuthentication"},
      {"gemini", 400, R"({"error":{"message":"API key not valid. Please pass a valid API key."}})",
       "backend.aiAuthentication"},
      {"gemini", 400, R"({"error":{"message":"Bad"}})", "backend.aiService"},
      {"gemini", 403, "", "backend.aiAuthentication"},
      {"gemini", 429, "", "backend.aiRateLimit"},
      {"gemini", 500, R"({"error":{"status":"NOT_FOUND"}})", "backend.aiModelMissing"},
      {"gemini", 404, "", "backend.aiModelMissing"},
      {"gemini", 307, "", "backend.aiRedirect"},
  };
  for (const Status& c : cases) {
    const Provider& p = provider(c.provider);
    const error::Error error = wire(p.wire).map_status(p, c.status, c.body);
    EXPECT_EQ(reason(error), c.reason) << c.provider << " " << c.status << " " << c.body;
    EXPECT_EQ(error.message()->values().at("status"), std::to_string(c.status));
  }
}

}  // namespace
}  // namespace kimbet::ai::providers
