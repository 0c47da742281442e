#pragma once
// ai::catalog: which models each built-in provider offers. A snapshot ships inside the
// program; a newer copy may be downloaded and stored in the database. The catalogue in use
// is the stored copy while its version is above the snapshot's, else the snapshot; both
// are read afresh at every call.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/endpoints.h"
#include "ai/proxy.h"
#include "database/database.h"
#include "error/result.h"
#include "platform/clock.h"
#include "platform/keychain.h"
#include "support/url.h"

namespace kimbet::json {
struct Shape;
}

namespace kimbet::ai::catalog {

enum class Status : std::uint8_t { Ok, Deprecated, Disabled };  // "ok", "deprecated", "disabled"

struct Model {
  std::string id;    // sent to the provider
  std::string name;  // shown to the writer
  bool recommended = false;
  Status status = Status::Ok;
  std::optional<std::string> replacement;  // the id of the model to move to
  std::uint64_t context = 0;               // tokens

  bool operator==(const Model&) const = default;
};

// Recommended models come first, in the order the model list shows them; the first
// recommended one that is in service is the provider's default.
struct Models {
  std::vector<Model> models;
  bool operator==(const Models&) const = default;
};

struct Catalog {
  std::optional<std::string> note;
  std::uint32_t version = 0;  // a copy supersedes another only with a higher one
  std::string updated;        // the date of the list, as text
  std::map<std::string, Models> providers;

  // The rules a catalogue must keep, the first broken one answering `invalid()`: a version
  // above 0; "updated" of at most 32 bytes, not blank, without control characters; an entry
  // for every built-in provider but "custom"; in each entry models, ids and names of at
  // most 128 bytes, not blank, without control characters; no id twice; a replacement
  // naming another model of the entry that is not disabled; a recommended model in service.
  ::kimbet::Status validate() const;

  // Refuses a model that the provider's entry lists as disabled: "backend.aiModelDisabled"
  // with the values "model" (its name) and "replacement" (the name of the model it names as
  // its replacement, else of the entry's first recommended model in service, else empty).
  // A provider or a model that the catalogue does not list is usable.
  ::kimbet::Status check_usable(std::string_view provider, std::string_view model) const;

  bool operator==(const Catalog&) const = default;
};

// The field table of Catalog (json/record.h), which reads a catalogue document and writes the
// reply form.
extern const json::Shape kCatalogShape;

// The one error of every catalogue that does not read, does not validate or cannot be
// downloaded: Invalid "AI model catalogue".
error::Error invalid();

// Reads a catalogue document: an object (unknown keys skipped, none given twice; a provider
// given twice in "providers" keeps the later entry), or at each level an array of the
// fields in order (catalogue: note, version, updated, providers; entry: models; model: id,
// name, recommended, status, replacement, context). A status is its text or an object of
// that one key with the value null. Then `validate`. Every failure is `invalid()`.
Result<Catalog> parse(std::string_view text);

// The built-in snapshot's text; it always parses.
std::string_view snapshot();

// The catalogue in use: the stored copy when it parses and its version is above the
// snapshot's, else the snapshot. A database failure gives the snapshot.
Catalog current(database::Database& database);

// Whether a day (86,400 seconds) or more has passed since the last check; not due on a
// database failure. A check time in the future waits until a day after it.
bool due(database::Database& database, platform::Clock& clock);

// The id of the provider's first recommended model in service in the catalogue in use;
// none without an entry or such a model.
std::optional<std::string> recommended(database::Database& database, std::string_view provider);

// The catalogue document's address, which always parses.
support::Url url(const Endpoints& endpoints);

// Downloads the catalogue document at `url` through the proxy (with the password, when
// one is given): a GET asking for JSON, 10 s to connect, 20 s in all. The client's own
// errors come out unchanged; a failed transfer, a status other than 200 (a redirect too),
// a body over 1 MiB or not UTF-8 is `invalid()`.
Result<std::string> fetch(const proxy::Proxy& proxy, const platform::Secret* password,
                          const support::Url& url);

// Downloads the catalogue document through the proxy (with its password, when one applies)
// and answers its text.
using Fetch =
    std::function<Result<std::string>(const proxy::Proxy& proxy, const platform::Secret* password)>;

// Unless `force` or `due`, the catalogue in use. Otherwise records the check time first (its
// failure is the answer), reads the AI settings (likewise), reads the proxy password when
// a custom proxy with a user name has one, downloads and parses; a downloaded catalogue
// with a higher version than the one in use is stored byte for byte and answered. Every
// other failure answers the catalogue in use.
Result<Catalog> refresh(database::Database& database, platform::Keychain& keychain,
                        platform::Clock& clock, bool force, const Fetch& fetch);

}  // namespace kimbet::ai::catalog
