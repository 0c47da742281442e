#include "ai/config.h"

#include <algorithm>
#include <array>
#include <span>

#include <fmt/format.h>

#include "config/value_reader.h"
#include "json/reader.h"
#include "support/json_text.h"

namespace kimbet::ai::config {
namespace {

using kimbet::config::field_set;
using kimbet::config::read_record;
using kimbet::config::RecordShape;
using kimbet::config::ValueReader;
using json::Value;

const ValueReader kStored(kimbet::config::Form::Stored);

constexpr std::array<std::string_view, 3> kModes = {"system", "none", "custom"};
constexpr std::array<std::string_view, 3> kSchemes = {"http", "https", "socks5"};
constexpr std::array<std::string_view, 2> kOutputs = {"replace", "show"};

// Null or absent is none; anything else is read as the member's type.
template <class T, class Read>
Result<std::optional<T>> optional(const Value& value, Read&& read) {
  if (value.is_null()) return std::optional<T>();
  return std::optional<T>(KIMBET_TRY(read(value)));
}

Result<std::string> text(const Value& value) { return kStored.string(value); }

template <class E>
Result<E> named(const Value& value, std::span<const std::string_view> names) {
  return static_cast<E>(KIMBET_TRY(kStored.name(value, names)));
}

// The records of the stored text. Any key given twice is refused, also one that names no
// field.

constexpr std::array<std::string_view, 5> kProxyKeys = {"mode", "scheme", "host", "port",
                                                        "username"};
constexpr RecordShape kProxy = {
    .expected = "struct Proxy", .keys = kProxyKeys, .unknown_once = true};

Status read_proxy_field(const ValueReader& reader, const Value& value, std::size_t index,
                        proxy::Proxy& out) {
  switch (index) {
    case 0: out.mode = KIMBET_TRY(named<proxy::Mode>(value, kModes)); break;
    case 1: out.scheme = KIMBET_TRY(named<proxy::Scheme>(value, kSchemes)); break;
    case 2: out.host = KIMBET_TRY(text(value)); break;
    case 3: out.port = KIMBET_TRY(reader.unsigned_number<std::uint16_t>(value)); break;
    default: out.username = KIMBET_TRY(text(value)); break;
  }
  return {};
}

constexpr std::array<std::string_view, 2> kModelChoiceKeys = {"provider", "model"};
constexpr RecordShape kModelChoice = {.expected = "struct ModelChoice",
                                      .keys = kModelChoiceKeys,
                                      .required = field_set({0, 1}),
                                      .unknown_once = true};

Status read_model_choice_field(const ValueReader&, const Value& value, std::size_t index,
                               actions::ModelChoice& out) {
  (index == 0 ? out.provider : out.model) = KIMBET_TRY(text(value));
  return {};
}

Result<actions::ModelChoice> read_model_choice(const Value& value) {
  return read_record(kStored, value, kModelChoice, read_model_choice_field);
}

constexpr std::array<std::string_view, 9> kActionKeys = {
    "id", "builtin", "name", "icon", "prompt", "model", "output", "showInBar", "order"};
constexpr RecordShape kAction = {.expected = "struct Action",
                                 .keys = kActionKeys,
                                 .required = field_set({0}),
                                 .unknown_once = true};

Status read_action_field(const ValueReader& reader, const Value& value, std::size_t index,
                         actions::Action& out) {
  switch (index) {
    case 0: out.id = KIMBET_TRY(text(value)); break;
    case 1: out.builtin = KIMBET_TRY(reader.boolean(value)); break;
    case 2: out.name = KIMBET_TRY(optional<std::string>(value, text)); break;
    case 3: out.icon = KIMBET_TRY(optional<std::string>(value, text)); break;
    case 4: out.prompt = KIMBET_TRY(optional<std::string>(value, text)); break;
    case 5: out.model = KIMBET_TRY(optional<actions::ModelChoice>(value, read_model_choice)); break;
    case 6:
      out.output = KIMBET_TRY(optional<actions::Output>(
          value, [](const Value& v) { return named<actions::Output>(v, kOutputs); }));
      break;
    case 7:
      out.show_in_bar =
          KIMBET_TRY(optional<bool>(value, [&](const Value& v) { return reader.boolean(v); }));
      break;
    default:
      out.order = KIMBET_TRY(
          optional<std::int64_t>(value, [&](const Value& v) { return reader.signed_number(v); }));
      break;
  }
  return {};
}

Result<std::vector<actions::Action>> read_actions(const Value& value) {
  return kStored.sequence(
      value, [](const Value& item) { return read_record(kStored, item, kAction, read_action_field); });
}

// A provider named twice is refused like a repeated key of a record.
Result<std::map<std::string, std::string>> read_credentials(const Value& value) {
  if (!value.is_object()) return kStored.invalid_type(value, "a map");
  std::map<std::string, std::string> out;
  for (const auto* member : kStored.members(value)) {
    if (out.contains(member->key)) {
      return kStored.fail_at(fmt::format("duplicate field `{}`", member->key), member->key_end);
    }
    out.emplace(member->key, KIMBET_TRY(text(member->value)));
  }
  return out;
}

constexpr std::array<std::string_view, 12> kSavedKeys = {
    "enabled",  "provider",    "model",           "customBaseUrl", "showAuthorship", "proxy",
    "barLimit", "credentials", "proxyCredential", "actions",       "baseUrl",        "credential"};
constexpr RecordShape kSaved = {
    .expected = "struct Saved", .keys = kSavedKeys, .unknown_once = true};

Status read_saved_field(const ValueReader& reader, const Value& value, std::size_t index,
                        Saved& out) {
  Config& config = out.config;
  switch (index) {
    case 0: config.enabled = KIMBET_TRY(reader.boolean(value)); break;
    case 1: config.provider = KIMBET_TRY(text(value)); break;
    case 2: config.model = KIMBET_TRY(text(value)); break;
    case 3: config.custom_base_url = KIMBET_TRY(text(value)); break;
    case 4: config.show_authorship = KIMBET_TRY(reader.boolean(value)); break;
    case 5: config.proxy = KIMBET_TRY(read_record(reader, value, kProxy, read_proxy_field)); break;
    case 6: config.bar_limit = KIMBET_TRY(reader.unsigned_number<std::uint8_t>(value)); break;
    case 7: out.credentials = KIMBET_TRY(read_credentials(value)); break;
    case 8: out.proxy_credential = KIMBET_TRY(optional<std::string>(value, text)); break;
    case 9: out.actions = KIMBET_TRY(read_actions(value)); break;
    case 10: out.base_url = KIMBET_TRY(optional<std::string>(value, text)); break;
    default: out.credential = KIMBET_TRY(optional<std::string>(value, text)); break;
  }
  return {};
}

// Writing ----------------------------------------------------------------------------

void key(std::string& out, std::string_view name) {
  if (out.back() != '{') out += ',';
  support::json::append_string(out, name);
  out += ':';
}

void string_member(std::string& out, std::string_view name, std::string_view value) {
  key(out, name);
  support::json::append_string(out, value);
}

void literal_member(std::string& out, std::string_view name, std::string_view literal) {
  key(out, name);
  out += literal;
}

std::string_view boolean(bool value) { return value ? "true" : "false"; }

void write_action(std::string& out, const actions::Action& action) {
  out += '{';
  string_member(out, "id", action.id);
  literal_member(out, "builtin", boolean(action.builtin));
  if (action.name) string_member(out, "name", *action.name);
  if (action.icon) string_member(out, "icon", *action.icon);
  if (action.prompt) string_member(out, "prompt", *action.prompt);
  if (action.model) {
    key(out, "model");
    out += '{';
    string_member(out, "provider", action.model->provider);
    string_member(out, "model", action.model->model);
    out += '}';
  }
  if (action.output) string_member(out, "output", kOutputs[static_cast<std::size_t>(*action.output)]);
  if (action.show_in_bar) literal_member(out, "showInBar", boolean(*action.show_in_bar));
  if (action.order) literal_member(out, "order", std::to_string(*action.order));
  out += '}';
}

}  // namespace

Result<Saved> Saved::deserialize(std::string_view text_form) {
  const Value value = KIMBET_TRY(json::parse(text_form));
  return read_record(kStored, value, kSaved, read_saved_field);
}

Stored Stored::from_saved(Saved saved) {
  Stored out{std::move(saved.config), std::move(saved.credentials), std::move(saved.proxy_credential),
             std::move(saved.actions)};
  out.config.bar_limit = std::clamp<std::uint8_t>(out.config.bar_limit, 4, 8);
  if (saved.base_url && !saved.base_url->empty()) {
    out.config.provider = "custom";
    out.config.custom_base_url = std::move(*saved.base_url);
  }
  if (saved.credential) out.credentials.try_emplace("custom", std::move(*saved.credential));
  return out;
}

std::string Stored::to_json() const {
  std::string out = "{";
  literal_member(out, "enabled", boolean(config.enabled));
  string_member(out, "provider", config.provider);
  string_member(out, "model", config.model);
  string_member(out, "customBaseUrl", config.custom_base_url);
  literal_member(out, "showAuthorship", boolean(config.show_authorship));
  key(out, "proxy");
  out += '{';
  string_member(out, "mode", kModes[static_cast<std::size_t>(config.proxy.mode)]);
  string_member(out, "scheme", kSchemes[static_cast<std::size_t>(config.proxy.scheme)]);
  string_member(out, "host", config.proxy.host);
  literal_member(out, "port", std::to_string(config.proxy.port));
  string_member(out, "username", config.proxy.username);
  out += '}';
  literal_member(out, "barLimit", std::to_string(config.bar_limit));
  key(out, "credentials");
  out += '{';
  for (const auto& [provider, entry] : credentials) string_member(out, provider, entry);
  out += '}';
  if (proxy_credential) string_member(out, "proxyCredential", *proxy_credential);
  else literal_member(out, "proxyCredential", "null");
  key(out, "actions");
  out += '[';
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) out += ',';
    write_action(out, actions[i]);
  }
  out += "]}";
  return out;
}

}  // namespace kimbet::ai::config
