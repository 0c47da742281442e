/*
 * Copies the stored settings for the front end, turning credential ids into provider names and a
 * flag.
 */
#include "ai/public.h"

namespace kimbet::ai::config {

Public Public::from_stored(const Stored& stored) {
  Public reply{stored.config, {}, stored.proxy_credential.has_value(), stored.actions};
  for (const auto& [provider, id] : stored.credentials) reply.has_key.insert(provider);
  return reply;
}

}  // namespace kimbet::ai::config
