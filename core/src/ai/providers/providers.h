#pragma once
// The AI providers: the fixed table of the six services, the three wire formats they speak
// behind one interface, and the helpers the formats share. A wire turns a prompt into a
// prepared streaming request, one server-sent event into a piece of the answer, and a failed
// response into the error the writer sees.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "support/url.h"

namespace kimbet::ai::providers {

enum class WireKind : std::uint8_t { OpenAi, Anthropic, Gemini };

struct Provider {
  std::string_view id;    // "openai", "anthropic", "deepseek", "qwen", "gemini", "custom"
  std::string_view base;  // the built-in base URL; empty for "custom"
  WireKind wire;
};

extern const std::array<Provider, 6> PROVIDERS;

// The provider of that id (exact, case-sensitive), or none.
const Provider* find(std::string_view id);

// What one call asks the model.
struct Prompt {
  std::optional<std::uint32_t> max_tokens;  // none: each wire's own default
  std::string system;
  std::string user;
};

// What one stream event adds to the answer.
struct Delta {
  std::string text;
  bool done = false;  // the provider signalled the end of the answer

  bool operator==(const Delta&) const = default;
};

struct Header {
  std::string name;
  std::string value;
  bool sensitive = false;  // kept out of every diagnostic (an API key)

  bool operator==(const Header&) const = default;
};

// A prepared request: the method, where, the headers in the order they are sent, the body.
struct Request {
  std::string method = "POST";
  support::Url url;
  std::vector<Header> headers;
  std::string body;
};

class Wire {
 public:
  virtual ~Wire() = default;

  // The streaming request of one call; `key` none sends no key header. Fails only with
  // "backend.invalid" (subject "ui.apiKey") for a key holding a byte below 0x20 other than
  // TAB, or 0x7F.
  virtual Result<Request> request(const Provider& provider, const support::Url& base,
                                  std::string_view model, const Prompt& prompt,
                                  std::optional<std::string_view> key) const = 0;
  // One event's data (its "data:" lines joined by line feeds, valid UTF-8): a delta, or an
  // error carrying only a key ("backend.aiStream" for data of the wrong shape).
  virtual Result<Delta> parse_event(std::string_view data) const = 0;
  // The "backend.aiHttp" error of a status outside 200-299 and the body collected of it.
  virtual error::Error map_status(const Provider& provider, std::uint16_t status,
                                  std::string_view body) const = 0;
};

// The implementation of a wire kind; shared, stateless.
const Wire& wire(WireKind kind);

// A copy of `base` whose path is its own without trailing slashes, followed by `suffix`.
support::Url with_path(const support::Url& base, std::string_view suffix);

// The lowercased error text of an HTTP error body ("code", "type", "status", the "reason" of
// each "details" entry, "message", as far as they are strings), or empty.
std::string error_text(std::string_view body);

// "backend.aiHttp" with value "status" and label "reason".
error::Error http_error(std::uint16_t status, std::string reason);

}  // namespace kimbet::ai::providers
