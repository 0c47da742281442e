#pragma once
// platform::keychain::schema: the form of a keychain item in the Secret Service: a secret
// with the two string attributes "service" and "account".

#include <libsecret/secret.h>

namespace kimbet::platform::keychain {

// The item form under `name`. With SECRET_SCHEMA_DONT_MATCH_NAME searches match items by
// their attributes alone, whatever schema name they were stored under. `name` must outlive
// the schema. Never fails.
SecretSchema schema(const char* name, SecretSchemaFlags flags);

}  // namespace kimbet::platform::keychain
