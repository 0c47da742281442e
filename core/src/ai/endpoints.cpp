/*
 * Fills the table of base URLs from the providers' own and looks one up, falling back to the
 * provider's own when it has no entry.
 */
#include "ai/endpoints.h"

namespace kimbet::ai {

Endpoints Endpoints::built_in() {
  Endpoints endpoints{{}, KIMBET_AI_CATALOG_URL};
  for (const providers::Provider& provider : providers::PROVIDERS)
    endpoints.bases.emplace(provider.id, provider.base);
  return endpoints;
}

std::string_view Endpoints::base(const providers::Provider& provider) const {
  const auto found = bases.find(provider.id);
  // The view of a found entry lasts only while that entry stays unchanged.
  return found == bases.end() ? provider.base : std::string_view(found->second);
}

}  // namespace kimbet::ai
