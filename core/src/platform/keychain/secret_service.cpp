/*
 * Reads, stores and deletes secrets through libsecret's blocking calls, each of which holds the
 * calling thread until the service on the session bus has answered. The three operations build the
 * same two-attribute table and share one schema, so what one stores the others find. A failure
 * arrives as a GError, which is turned into a status code and freed here. The object itself keeps
 * no state between calls.
 */
#include "platform/keychain/secret_service.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/keychain/schema.h"

namespace kimbet::platform::keychain {

// The entry with the null name ends the attribute list; the zeros after it fill the struct's
// reserved fields.
SecretSchema schema(const char* name, SecretSchemaFlags flags) {
  return {name,
          flags,
          {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
           {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
          0,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          nullptr,
          nullptr};
}

namespace {

// Matched by attributes alone, so items of the same service and account that another
// program stored under its own schema are found too.
const SecretSchema kSchema = schema("app.kimbet.Credential", SECRET_SCHEMA_DONT_MATCH_NAME);

// One deleter with an overload for each type's own release call; unique_ptr does not call it for
// null.
struct Unref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(SecretValue* value) const { secret_value_unref(value); }
  void operator()(::SecretService* service) const { g_object_unref(service); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// The attributes of one item; the texts are copied, since the views need not end in NUL.
Owned<GHashTable> attributes(std::string_view service, std::string_view account) {
  // The keys are string literals and get no free function; the values are owned copies that g_free
  // releases with the table.
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
  g_hash_table_insert(table, const_cast<char*>("service"),
                      g_strndup(service.data(), service.size()));
  g_hash_table_insert(table, const_cast<char*>("account"),
                      g_strndup(account.data(), account.size()));
  return Owned<GHashTable>(table);
}

// The status of a failed call: the bus or the service missing, a locked item, or anything
// else the service answered.
KeychainStatus status_of(const GError* error) {
  // An error code has a meaning only within its domain, so the domain is compared first.
  if (error->domain == SECRET_ERROR) {
    if (error->code == SECRET_ERROR_IS_LOCKED) return kKeychainLocked;
    if (error->code == SECRET_ERROR_NO_SUCH_OBJECT) return kKeychainNotFound;
    return kKeychainFailed;
  }
  if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) return kKeychainUnavailable;
  return kKeychainFailed;
}

}  // namespace

Keychain::Read SecretService::read(std::string_view service, std::string_view account) {
  GError* raw = nullptr;
  Owned<::SecretService> secrets(
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  if (!secrets) return {status_of(Owned<GError>(raw).get()), {}};
  const auto wanted = attributes(service, account);
  GList* items = secret_service_search_sync(secrets.get(), &kSchema, wanted.get(),
                                            SECRET_SEARCH_LOAD_SECRETS, nullptr, &raw);
  // A null list can also mean that nothing matched, so only the error tells a failure from a
  // missing item.
  if (raw) return {status_of(Owned<GError>(raw).get()), {}};
  Read read{kKeychainNotFound, {}};
  if (items) {
    auto* item = static_cast<SecretItem*>(items->data);
    Owned<SecretValue> value(secret_item_get_secret(item));
    // Tested before the value, because a locked item has no loaded secret and would otherwise be
    // reported as failed.
    if (secret_item_get_locked(item)) {
      read.status = kKeychainLocked;
    } else if (!value) {
      read.status = kKeychainFailed;
    } else {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value.get(), &length);
      // Secret copies the bytes, so they outlive the value they are read from.
      read = {kKeychainOk, Secret(std::string_view(bytes, length))};
    }
  }
  g_list_free_full(items, g_object_unref);
  return read;
}

KeychainStatus SecretService::store(std::string_view service, std::string_view account,
                                    std::string_view bytes) {
  Owned<SecretValue> value(secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()),
                                            "application/octet-stream"));
  const std::string label = std::string(service) + " " + std::string(account);
  GError* raw = nullptr;
  // The temporary table lives until the end of the full expression, so it outlasts the call.
  if (secret_password_storev_binary_sync(&kSchema, attributes(service, account).get(),
                                         SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                         nullptr, &raw)) {
    return kKeychainOk;
  }
  return status_of(Owned<GError>(raw).get());
}

KeychainStatus SecretService::remove(std::string_view service, std::string_view account) {
  GError* raw = nullptr;
  if (secret_password_clearv_sync(&kSchema, attributes(service, account).get(), nullptr, &raw)) {
    return kKeychainOk;
  }
  // False without an error means that no item matched.
  if (!raw) return kKeychainNotFound;
  return status_of(Owned<GError>(raw).get());
}

}  // namespace kimbet::platform::keychain
