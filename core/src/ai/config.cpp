#include "ai/config.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <span>

#include <fmt/format.h>

#include "config/value_reader.h"
#include "support/json_reader.h"
#include "support/json_text.h"

namespace kimbet::ai::config {
namespace {

using kimbet::config::ValueReader;
using support::json::Value;

const ValueReader kStored(kimbet::config::Form::Stored);

constexpr std::array<std::string_view, 3> kModes = {"system", "none", "custom"};
constexpr std::array<std::string_view, 3> kSchemes = {"http", "https", "socks5"};
constexpr std::array<std::string_view, 2> kOutputs = {"replace", "show"};

// Calls `read(key, value)` for every member of an object in source order, refusing a key
// given twice; `read` skips the keys it does not know.
template <class Read>
Status each_member(const Value& object, std::string_view expected, Read&& read) {
  if (!object.is_object()) return kStored.invalid_type(object, expected);
  std::set<std::string_view> seen;
  for (const auto* member : kStored.members(object)) {
    if (!seen.insert(member->key).second) {
      return kStored.fail_at(fmt::format("duplicate field `{}`", member->key), member->key_end);
    }
    KIMBET_TRY(read(member->key, member->value));
  }
  return {};
}

// Null or absent is none; anything else is read as the member's type.
template <class T, class Read>
Result<std::optional<T>> optional(const Value& value, Read&& read) {
  if (value.is_null()) return std::optional<T>();
  return std::optional<T>(KIMBET_TRY(read(value)));
}

Result<std::string> text(const Value& value) { return kStored.string(value); }

Result<std::int64_t> signed_number(const Value& value) {
  if (value.type == Value::Type::Signed) return value.signed_number;
  if (value.type == Value::Type::Unsigned &&
      value.unsigned_number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value.unsigned_number);
  }
  if (value.type == Value::Type::Unsigned) {
    return kStored.fail(fmt::format("invalid value: {}, expected i64", support::json::describe(value)), value);
  }
  return kStored.invalid_type(value, "i64");
}

template <class E>
Result<E> named(const Value& value, std::span<const std::string_view> names) {
  return static_cast<E>(KIMBET_TRY(kStored.name(value, names)));
}

Result<proxy::Proxy> read_proxy(const Value& value) {
  proxy::Proxy out;
  KIMBET_TRY(each_member(value, "struct Proxy", [&](std::string_view key, const Value& field) -> Status {
    if (key == "mode") out.mode = KIMBET_TRY(named<proxy::Mode>(field, kModes));
    else if (key == "scheme") out.scheme = KIMBET_TRY(named<proxy::Scheme>(field, kSchemes));
    else if (key == "host") out.host = KIMBET_TRY(text(field));
    else if (key == "port") out.port = KIMBET_TRY(kStored.unsigned_number<std::uint16_t>(field));
    else if (key == "username") out.username = KIMBET_TRY(text(field));
    return {};
  }));
  return out;
}

Result<actions::ModelChoice> read_model_choice(const Value& value) {
  actions::ModelChoice out;
  bool provider = false, model = false;
  KIMBET_TRY(each_member(value, "struct ModelChoice", [&](std::string_view key, const Value& field) -> Status {
    if (key == "provider") {
      out.provider = KIMBET_TRY(text(field));
      provider = true;
    } else if (key == "model") {
      out.model = KIMBET_TRY(text(field));
      model = true;
    }
    return {};
  }));
  if (!provider) return kStored.fail("missing field `provider`", value);
  if (!model) return kStored.fail("missing field `model`", value);
  return out;
}

Result<actions::Action> read_action(const Value& value) {
  actions::Action out;
  bool id = false;
  KIMBET_TRY(each_member(value, "struct Action", [&](std::string_view key, const Value& field) -> Status {
    if (key == "id") {
      out.id = KIMBET_TRY(text(field));
      id = true;
    } else if (key == "builtin") {
      out.builtin = KIMBET_TRY(kStored.boolean(field));
    } else if (key == "name") {
      out.name = KIMBET_TRY(optional<std::string>(field, text));
    } else if (key == "icon") {
      out.icon = KIMBET_TRY(optional<std::string>(field, text));
    } else if (key == "prompt") {
      out.prompt = KIMBET_TRY(optional<std::string>(field, text));
    } else if (key == "model") {
      out.model = KIMBET_TRY(optional<actions::ModelChoice>(field, read_model_choice));
    } else if (key == "output") {
      out.output = KIMBET_TRY(optional<actions::Output>(
          field, [](const Value& v) { return named<actions::Output>(v, kOutputs); }));
    } else if (key == "showInBar") {
      out.show_in_bar = KIMBET_TRY(optional<bool>(field, [](const Value& v) { return kStored.boolean(v); }));
    } else if (key == "order") {
      out.order = KIMBET_TRY(optional<std::int64_t>(field, signed_number));
    }
    return {};
  }));
  if (!id) return kStored.fail("missing field `id`", value);
  return out;
}

Result<std::vector<actions::Action>> read_actions(const Value& value) {
  if (!value.is_array()) return kStored.invalid_type(value, "a sequence");
  std::vector<actions::Action> out;
  for (const Value& item : value.items) out.push_back(KIMBET_TRY(read_action(item)));
  return out;
}

Result<std::map<std::string, std::string>> read_credentials(const Value& value) {
  std::map<std::string, std::string> out;
  KIMBET_TRY(each_member(value, "a map", [&](std::string_view key, const Value& field) -> Status {
    out[std::string(key)] = KIMBET_TRY(text(field));
    return {};
  }));
  return out;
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
  const Value value = KIMBET_TRY(support::json::parse(text_form));
  Saved out;
  Config& config = out.config;
  KIMBET_TRY(each_member(value, "struct Saved", [&](std::string_view key, const Value& field) -> Status {
    if (key == "enabled") config.enabled = KIMBET_TRY(kStored.boolean(field));
    else if (key == "provider") config.provider = KIMBET_TRY(text(field));
    else if (key == "model") config.model = KIMBET_TRY(text(field));
    else if (key == "customBaseUrl") config.custom_base_url = KIMBET_TRY(text(field));
    else if (key == "showAuthorship") config.show_authorship = KIMBET_TRY(kStored.boolean(field));
    else if (key == "proxy") config.proxy = KIMBET_TRY(read_proxy(field));
    else if (key == "barLimit") config.bar_limit = KIMBET_TRY(kStored.unsigned_number<std::uint8_t>(field));
    else if (key == "credentials") out.credentials = KIMBET_TRY(read_credentials(field));
    else if (key == "proxyCredential") out.proxy_credential = KIMBET_TRY(optional<std::string>(field, text));
    else if (key == "actions") out.actions = KIMBET_TRY(read_actions(field));
    else if (key == "baseUrl") out.base_url = KIMBET_TRY(optional<std::string>(field, text));
    else if (key == "credential") out.credential = KIMBET_TRY(optional<std::string>(field, text));
    return {};
  }));
  return out;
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
