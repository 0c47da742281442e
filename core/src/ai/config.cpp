/*
 * Maps the assistant's settings to and from JSON through constexpr field tables, then brings what
 * was read into the form the program works with. Stored text goes through `Saved::deserialize`,
 * which reads it by `kSaved`; `Stored::from_saved` then clamps and carries older keys over, and
 * `to_json` writes the result by `kStored`. The two outer shapes both lay the fields of `Config`
 * flat beside their own. The methods here work on values alone and touch neither the database nor
 * the keychain.
 */
#include "ai/config.h"

#include <algorithm>
#include <array>
#include <span>

#include "json/reader.h"
#include "json/record.h"

namespace kimbet::ai::config {
namespace {

using namespace json;
using actions::Action;
using actions::ModelChoice;
using proxy::Proxy;

constexpr Presence kDefaulted = Presence::Defaulted;

// A name's position is the number a request may give instead, so "none" is also 1; reordering a
// list would change what such numbers mean.
constexpr std::array<std::string_view, 3> kModes = {"system", "none", "custom"};
constexpr std::array<std::string_view, 3> kSchemes = {"http", "https", "socks5"};
constexpr std::array<std::string_view, 2> kOutputs = {"replace", "show"};

// The stored records refuse an array and any key given twice, also one that names no
// field.
constexpr Shape stored_record(std::string_view expected, std::span<const Field> fields) {
  return {.expected = expected,
          .fields = fields,
          .stored_array = StoredArray::Refused,
          .unknown_once = true};
}

// The proxy's choices may also be given by their index in a request.
constexpr Field kProxyFields[] = {
    field<&Proxy::mode, Named<proxy::Mode, kModes, true>>("mode", kDefaulted),
    field<&Proxy::scheme, Named<proxy::Scheme, kSchemes, true>>("scheme", kDefaulted),
    field<&Proxy::host, String>("host", kDefaulted),
    field<&Proxy::port, U16>("port", kDefaulted),
    field<&Proxy::username, String>("username", kDefaulted),
};
constexpr Shape kProxy = stored_record("struct Proxy", kProxyFields);

constexpr Field kModelChoiceFields[] = {
    field<&ModelChoice::provider, String>("provider"),
    field<&ModelChoice::model, String>("model"),
};

// The stored text writes only the optional members an action has; a request's text
// writes them all.
template <auto member, class C>
constexpr Field optional_member(std::string_view name) {
  return field<member, json::Optional<C>>(name, kDefaulted, Written::UnlessEmptyStored);
}

constexpr Field kActionFields[] = {
    field<&Action::id, String>("id"),
    field<&Action::builtin, Boolean>("builtin", kDefaulted),
    optional_member<&Action::name, String>("name"),
    optional_member<&Action::icon, String>("icon"),
    optional_member<&Action::prompt, String>("prompt"),
    optional_member<&Action::model, Nested<ModelChoice, kModelChoiceShape>>("model"),
    optional_member<&Action::output, Named<actions::Output, kOutputs>>("output"),
    optional_member<&Action::show_in_bar, Boolean>("showInBar"),
    optional_member<&Action::order, I64>("order"),
};
using Actions = List<Nested<Action, kActionShape>>;

constexpr Field kConfigFields[] = {
    field<&Config::enabled, Boolean>("enabled", kDefaulted),
    field<&Config::provider, String>("provider", kDefaulted),
    field<&Config::model, String>("model", kDefaulted),
    field<&Config::custom_base_url, String>("customBaseUrl", kDefaulted),
    field<&Config::show_authorship, Boolean>("showAuthorship", kDefaulted),
    field<&Config::proxy, Nested<Proxy, kProxy>>("proxy", kDefaulted),
    field<&Config::bar_limit, U8>("barLimit", kDefaulted),
};

// A provider named twice is refused like a repeated key of a record.
using Credentials = Map<String, Repeats::Refused>;

// The stored records around the configuration, whose members come first in the text.
template <auto member>
constexpr Shape around_config(std::string_view expected, std::span<const Field> fields) {
  // The configuration's keys share one object with the record's own. The strict rules are set on
  // this outer shape because `kConfigShape` carries none of them itself.
  Shape shape = flattening<member>(expected, fields, kConfigShape);
  shape.stored_array = StoredArray::Refused;
  shape.unknown_once = true;
  shape.flattened_leads = true;
  return shape;
}

constexpr Field kSavedFields[] = {
    field<&Saved::credentials, Credentials>("credentials", kDefaulted),
    field<&Saved::proxy_credential, json::Optional<String>>("proxyCredential", kDefaulted),
    field<&Saved::actions, Actions>("actions", kDefaulted),
    field<&Saved::base_url, json::Optional<String>>("baseUrl", kDefaulted),
    field<&Saved::credential, json::Optional<String>>("credential", kDefaulted),
};
constexpr Shape kSaved = around_config<&Saved::config>("struct Saved", kSavedFields);

// There is no "baseUrl" or "credential" here, so the first write after reading an older text drops
// both keys; their content survives only through `from_saved`.
constexpr Field kStoredFields[] = {
    field<&Stored::credentials, Credentials>("credentials", kDefaulted),
    field<&Stored::proxy_credential, json::Optional<String>>("proxyCredential", kDefaulted),
    field<&Stored::actions, Actions>("actions", kDefaulted),
};
constexpr Shape kStored = around_config<&Stored::config>("struct Stored", kStoredFields);

}  // namespace

// Defined after the tables that refer to them, which works because the header declares them
// extern.
const Shape kModelChoiceShape = stored_record("struct ModelChoice", kModelChoiceFields);
const Shape kActionShape = stored_record("struct Action", kActionFields);
const Shape kConfigShape = {"struct Config", kConfigFields};

// Checks form and types only: a "barLimit" of 200 fits the byte and passes here, and `from_saved`
// later makes it 8.
Result<Saved> Saved::deserialize(std::string_view text_form) {
  const Value value = KIMBET_TRY(json::parse(text_form));
  // `json::kStored` needs its namespace, since plain `kStored` means the shape above.
  return read<Saved>(json::kStored, kSaved, value);
}

// Takes `saved` by value and moves its four current members out first; the two older ones are
// still intact for the steps below.
Stored Stored::from_saved(Saved saved) {
  Stored out{std::move(saved.config), std::move(saved.credentials),
             std::move(saved.proxy_credential), std::move(saved.actions)};
  out.config.bar_limit = std::clamp<std::uint8_t>(out.config.bar_limit, 4, 8);
  // A non-empty older URL wins over a provider and "customBaseUrl" given in the same text; an
  // empty one changes nothing.
  if (saved.base_url && !saved.base_url->empty()) {
    out.config.provider = "custom";
    out.config.custom_base_url = std::move(*saved.base_url);
  }
  // `try_emplace` keeps an existing "custom" entry. This step does not depend on the URL: an older
  // credential alone is kept without switching the provider.
  if (saved.credential) out.credentials.try_emplace("custom", std::move(*saved.credential));
  return out;
}

std::string Stored::to_json() const {
  return write(kStored, *this, Form::Stored);
}

// `save` in credentials.cpp deletes keychain items by comparing these lists, so a new field that
// holds an id must be added here. Otherwise its item would be left behind, or deleted while still
// in use if the id moved there from a listed field. An id used by two providers appears twice.
std::vector<std::string> Stored::credential_ids() const {
  std::vector<std::string> ids;
  for (const auto& [provider, id] : credentials) ids.push_back(id);
  if (proxy_credential) ids.push_back(*proxy_credential);
  return ids;
}

}  // namespace kimbet::ai::config
