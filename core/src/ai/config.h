#pragma once
// The AI assistant's settings: the service configuration and, around it, what the
// database keeps of it (keychain entry names, never secrets, and the action list).
//
// Three forms: `Saved` is what reading the stored text gives (it also knows two keys of
// earlier versions), `Stored` is what every operation works with and what is written.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/actions.h"
#include "ai/endpoints.h"
#include "ai/proxy.h"
#include "error/result.h"
#include "json/record.h"

namespace kimbet::ai::config {

// Which service the assistant talks to and how.
struct Config {
  bool enabled = false;
  std::string provider = "openai";  // a provider id
  std::string model;
  std::string custom_base_url;  // "customBaseUrl": the "custom" provider's base URL
  bool show_authorship = true;  // "showAuthorship"
  proxy::Proxy proxy;
  std::uint8_t bar_limit = 4;  // "barLimit": actions shown in the AI bar

  // Whether the record may be stored: "backend.invalid" (subject "ui.aiSettings") for a model
  // over 256 bytes or with a control character, a base URL over 2,048 bytes or an unknown
  // provider; a non-empty custom base URL must make an endpoint; the proxy's own check.
  Status validate() const;
  // The base URL requests go to: a built-in provider's from `endpoints`; the custom one
  // trimmed and parsed ("backend.baseUrl" when it does not parse, empty included;
  // "backend.baseUrlUnsafe" unless http or https with a host and no user, password, query
  // or fragment).
  Result<support::Url> endpoint(const Endpoints& endpoints) const;
  // Whether a job or test can run: validate, endpoint, and a model that is not blank
  // ("backend.required", subject "ui.model").
  Status ready(const Endpoints& endpoints) const;

  bool operator==(const Config&) const = default;
};

// The stored text as read, before the older keys are carried over.
struct Saved {
  Config config;
  std::map<std::string, std::string> credentials;  // provider id -> keychain entry name
  std::optional<std::string> proxy_credential;     // "proxyCredential"
  std::vector<actions::Action> actions;
  std::optional<std::string> base_url;    // "baseUrl", written by earlier versions
  std::optional<std::string> credential;  // "credential", written by earlier versions

  // Reads the stored text: one object with only white space around it; every key
  // optional (defaults as the members above), unknown keys skipped, also inside "proxy"
  // and the actions; an action needs "id", and its optional members may be null. A key
  // given twice, a wrong type, a value out of range ("barLimit" over 255, "port" over
  // 65535) or an unknown "mode", "scheme" or "output" fails with Invalid "{reason} at
  // line {l} column {c}".
  static Result<Saved> deserialize(std::string_view text);
};

struct Stored {
  Config config;
  std::map<std::string, std::string> credentials;  // provider id -> keychain entry name
  std::optional<std::string> proxy_credential;
  std::vector<actions::Action> actions;

  // Copies everything, clamps the bar limit into 4..8, then carries the older keys over:
  // a non-empty "baseUrl" makes the provider "custom" with that base URL, and a
  // "credential" becomes the "custom" provider's entry unless one is there already.
  static Stored from_saved(Saved saved);

  // The stored text: compact, keys "enabled", "provider", "model", "customBaseUrl",
  // "showAuthorship", "proxy" {"mode","scheme","host","port","username"}, "barLimit",
  // "credentials", "proxyCredential" (null when none), "actions" (each "id", "builtin",
  // then only the members it has: "name", "icon", "prompt", "model", "output",
  // "showInBar", "order").
  std::string to_json() const;

  // Every credential id the settings refer to: the credentials' values, then the proxy
  // credential when there is one.
  std::vector<std::string> credential_ids() const;

  bool operator==(const Stored&) const = default;
};

// The field tables (json/record.h) of the records that requests carry too. In the stored
// form they refuse an array and any key given twice, also one that names no field.
extern const json::Shape kConfigShape;       // "struct Config", every member defaulted
extern const json::Shape kActionShape;       // "struct Action": "id", then defaulted ones
extern const json::Shape kModelChoiceShape;  // "struct ModelChoice": "provider", "model"

}  // namespace kimbet::ai::config
