/*
 * Decides which AI models are on offer by weighing the built-in snapshot against a copy kept in
 * the database. Text from either source, or fresh from the network, goes through `parse`, which
 * reads it by the field tables below and then applies `validate`, so later code can rely on the
 * rules. `current` picks the winner by version, and `recommended` looks up a provider's default in
 * it. `refresh` obtains a newer copy through the `Fetch` it is given, and once the settings are
 * read it answers any failure with the catalogue in use.
 */
#include "ai/catalog.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <utility>

#include "ai/checks.h"
#include "ai/client.h"
#include "ai/config.h"
#include "ai/credentials.h"
#include "ai/providers/providers.h"
#include "ai/store.h"
#include "json/reader.h"
#include "json/record.h"
#include "support/fatal.h"
#include "support/unicode.h"
#include "support/utf8.h"

extern "C" const char kimbet_ai_catalog[];
extern "C" const unsigned long kimbet_ai_catalog_size;

namespace kimbet::ai::catalog {
namespace {

using namespace json;

// In the order of Status's enumerators; keep the two in step when adding a status.
constexpr std::array<std::string_view, 3> kStatuses = {"ok", "deprecated", "disabled"};

// Every level refuses a key given twice, also one it does not know.
constexpr Shape level(std::string_view expected, std::span<const Field> fields) {
  return {.expected = expected, .fields = fields, .unknown_once = true};
}

// The order of the fields is part of the format, since a level may also be written as an array
// matched by position.
constexpr Field kModelFields[] = {
    field<&Model::id, String>("id"),
    field<&Model::name, String>("name"),
    field<&Model::recommended, Boolean>("recommended", Presence::Defaulted),
    field<&Model::status, Named<Status, kStatuses>>("status"),
    field<&Model::replacement, json::Optional<String>>("replacement", Presence::Optional,
                                                       Written::UnlessEmpty),
    field<&Model::context, U64>("context"),
};
constexpr Shape kModel = level("struct Model", kModelFields);

constexpr Field kModelsFields[] = {
    field<&Models::models, List<Nested<Model, kModel>>>("models"),
};
constexpr Shape kModels = level("struct Models", kModelsFields);

constexpr Field kCatalogFields[] = {
    field<&Catalog::note, json::Optional<String>>("note", Presence::Optional, Written::UnlessEmpty),
    field<&Catalog::version, U32>("version"),
    field<&Catalog::updated, String>("updated"),
    field<&Catalog::providers, Map<Nested<Models, kModels>>>("providers"),
};

// A name or a date of the document: not blank, within its bound, no control character.
bool fair_text(std::string_view text, std::size_t bound) {
  return text.size() <= bound && !support::unicode::trim(text).empty() && !has_control(text);
}

// Takes two passes over the models, so that ids are known to be unique before a replacement is
// looked up by id. A deprecated target is accepted; a disabled one or the model itself is not.
bool fair_entry(const Models& entry) {
  if (entry.models.empty()) return false;
  std::set<std::string_view> ids;
  for (const Model& model : entry.models) {
    if (!fair_text(model.id, 128) || !fair_text(model.name, 128)) return false;
    if (!ids.insert(model.id).second) return false;
  }
  for (const Model& model : entry.models) {
    if (!model.replacement) continue;
    const auto target =
        std::find_if(entry.models.begin(), entry.models.end(),
                     [&](const Model& other) { return other.id == *model.replacement; });
    if (target == entry.models.end() || target->id == model.id ||
        target->status == Status::Disabled) {
      return false;
    }
  }
  return std::any_of(entry.models.begin(), entry.models.end(), [](const Model& model) {
    return model.recommended && model.status == Status::Ok;
  });
}

// A clock set before 1970 counts as 0, so no negative check time is stored.
std::int64_t now(platform::Clock& clock) {
  return std::max<std::int64_t>(clock.unix_seconds(), 0);
}

}  // namespace

const Shape kCatalogShape = level("struct Catalog", kCatalogFields);

error::Error invalid() {
  return error::Error::invalid("AI model catalogue");
}

::kimbet::Status Catalog::validate() const {
  if (version == 0 || !fair_text(updated, 32)) return invalid();
  for (const providers::Provider& provider : providers::PROVIDERS) {
    if (provider.id != "custom" && !this->providers.contains(std::string(provider.id))) {
      return invalid();
    }
  }
  // Providers outside the built-in table are accepted too, but their entries must keep the same
  // rules.
  for (const auto& [provider, entry] : providers) {
    if (!fair_entry(entry)) return invalid();
  }
  return {};
}

::kimbet::Status Catalog::check_usable(std::string_view provider, std::string_view model) const {
  const auto entry = providers.find(std::string(provider));
  if (entry == providers.end()) return {};
  const std::vector<Model>& models = entry->second.models;
  const auto disabled = std::find_if(models.begin(), models.end(), [&](const Model& listed) {
    return listed.id == model && listed.status == Status::Disabled;
  });
  if (disabled == models.end()) return {};
  // With no replacement named, the guard makes this search end at `models.end()`, which leads to
  // the recommended model instead.
  auto suggested = std::find_if(models.begin(), models.end(), [&](const Model& listed) {
    return disabled->replacement && listed.id == *disabled->replacement;
  });
  if (suggested == models.end()) {
    suggested = std::find_if(models.begin(), models.end(), [](const Model& listed) {
      return listed.recommended && listed.status == Status::Ok;
    });
  }
  // A catalogue that passed `validate` has a suggestion here, since each entry must hold a
  // recommended model in service; the empty text serves one built without that check.
  return messages::Message("backend.aiModelDisabled")
      .value("model", disabled->name)
      .value("replacement", suggested == models.end() ? std::string() : suggested->name);
}

Result<Catalog> parse(std::string_view text) {
  auto value = json::parse(text);
  if (!value.ok()) return invalid();
  auto catalog = read<Catalog>(kStored, kCatalogShape, value.value());
  if (!catalog.ok()) return invalid();
  KIMBET_TRY(catalog.value().validate());
  return catalog;
}

std::string_view snapshot() {
  return {kimbet_ai_catalog, kimbet_ai_catalog_size};
}

support::Url url(const Endpoints& endpoints) {
  auto parsed = support::Url::parse(endpoints.catalog);
  if (!parsed) support::fatal("the AI model catalogue's address is ours", endpoints.catalog);
  return std::move(*parsed);
}

Result<std::string> fetch(const proxy::Proxy& proxy, const platform::Secret* password,
                          const support::Url& url) {
  std::optional<std::string_view> secret;
  if (password) secret = password->view();
  auto client = KIMBET_TRY(proxy::client(
      proxy, secret, url, {std::nullopt, std::chrono::seconds(10), std::chrono::seconds(20)}));
  const providers::Request request{"GET", url, {{"Accept", "application/json", false}}, ""};
  std::string body;
  bool refused = false;
  // The status is judged before any body is taken, so an error page is never collected. `refused`
  // carries the verdict out of the callbacks.
  const proxy::Receiver receiver{[&](std::uint16_t status) {
                                   refused = status != 200;
                                   return refused ? proxy::Flow::Stop : proxy::Flow::More;
                                 },
                                 [&](std::string_view piece) {
                                   body.append(piece);
                                   // Checked after appending, so the body can overshoot by one
                                   // piece before the transfer stops; exactly 1,048,576 bytes
                                   // still pass.
                                   refused = body.size() > 1'048'576;
                                   return refused ? proxy::Flow::Stop : proxy::Flow::More;
                                 }};
  const proxy::Ended ended = client.exchange(request, receiver);
  if (refused || ended.kind != proxy::Ended::Kind::Complete || !support::utf8::valid(body)) {
    return invalid();
  }
  return body;
}

Catalog current(database::Database& database) {
  auto built_in = parse(snapshot());
  if (!built_in.ok()) support::fatal("the built-in AI model catalogue is ours");
  const auto stored = store::ai_catalog(database);
  if (!stored.ok() || !stored.value().text) return std::move(built_in).value();
  auto copy = parse(*stored.value().text);
  // The stored copy must be strictly newer: with snapshot version 7, a stored 7 loses and a stored
  // 8 wins. A program with a newer snapshot thus overrides an older download without touching the
  // database.
  if (copy.ok() && copy.value().version > built_in.value().version) return std::move(copy).value();
  return std::move(built_in).value();
}

bool due(database::Database& database, platform::Clock& clock) {
  const auto stored = store::ai_catalog(database);
  // Whole seconds, so more than 86,399 means at least 86,400: a check at 1,000,000 is due again at
  // 1,086,400, not at 1,086,399.
  return stored.ok() && now(clock) - stored.value().checked > 86'399;
}

std::optional<std::string> recommended(database::Database& database, std::string_view provider) {
  const Catalog catalog = current(database);
  const auto entry = catalog.providers.find(std::string(provider));
  if (entry == catalog.providers.end()) return std::nullopt;
  for (const Model& model : entry->second.models) {
    if (model.recommended && model.status == Status::Ok) return model.id;
  }
  return std::nullopt;
}

Result<Catalog> refresh(database::Database& database, platform::Keychain& keychain,
                        platform::Clock& clock, bool force, const Fetch& fetch) {
  Catalog in_use = current(database);
  if (!force && !due(database, clock)) return in_use;
  // Written before the download, so a failed attempt also counts as a check and unforced calls
  // wait a day instead of trying again at once.
  KIMBET_TRY(store::set_ai_catalog_checked(database, now(clock)));
  const config::Stored settings = KIMBET_TRY(store::ai_settings(database));
  auto password = config::proxy_password(settings, keychain);
  if (!password.ok()) return in_use;
  const auto& held = password.value();
  const auto text = fetch(settings.config.proxy, held ? &*held : nullptr);
  if (!text.ok()) return in_use;
  auto downloaded = parse(text.value());
  // An equal version is dropped as well, since it would not supersede the one in use.
  if (!downloaded.ok() || downloaded.value().version <= in_use.version) return in_use;
  // If storing fails, the new catalogue is not answered either, since the next `current` could not
  // find it.
  if (!store::set_ai_catalog(database, text.value()).ok()) return in_use;
  return downloaded;
}

}  // namespace kimbet::ai::catalog
