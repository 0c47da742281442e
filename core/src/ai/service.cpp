// The checks of the service configuration that storing, jobs and tests rely on.

#include "ai/checks.h"
#include "ai/config.h"
#include "support/unicode.h"

namespace kimbet::ai::config {
namespace {

error::Error unusable() {
  return messages::Message("backend.invalid").label("subject", "ui.aiSettings");
}

Result<support::Url> custom_endpoint(std::string_view text) {
  const auto url = support::Url::parse(support::unicode::trim(text));
  if (!url) return messages::Message("backend.baseUrl");
  // Plain http is accepted besides https, but an address with a user, password, query or fragment
  // is not.
  if ((url->scheme != "https" && url->scheme != "http") || url->host.empty() ||
      !url->user.empty() || !url->password.empty() || url->query || url->fragment)
    return messages::Message("backend.baseUrlUnsafe");
  return *url;
}

}  // namespace

// Lets an empty model and an empty custom address pass, so unfinished settings can be stored;
// `ready` refuses both.
Status Config::validate() const {
  if (custom_base_url.size() > 2048 || model.size() > 256 || has_control(model) ||
      providers::find(provider) == nullptr)
    return unusable();
  // The address is parsed only for the custom provider, so one left over under another provider
  // has to meet just the length limit.
  if (provider == "custom" && !custom_base_url.empty())
    KIMBET_TRY(custom_endpoint(custom_base_url));
  return proxy.validate();
}

Result<support::Url> Config::endpoint(const Endpoints& endpoints) const {
  const providers::Provider* found = providers::find(provider);
  if (found == nullptr) return unusable();
  if (found->id == "custom") return custom_endpoint(custom_base_url);
  const auto base = support::Url::parse(endpoints.base(*found));
  if (!base) return messages::Message("backend.baseUrl");
  return *base;
}

Status Config::ready(const Endpoints& endpoints) const {
  KIMBET_TRY(validate());
  // Catches the empty custom address that `validate` lets through, since empty text yields no http
  // or https URL with a host.
  KIMBET_TRY(endpoint(endpoints));
  if (support::unicode::trim(model).empty())
    return messages::Message("backend.required").label("subject", "ui.model");
  return {};
}

}  // namespace kimbet::ai::config
