#include "ai/public.h"

#include "json/record.h"

namespace kimbet::ai::config {

Public Public::from_stored(const Stored& stored) {
  Public reply{stored.config, {}, stored.proxy_credential.has_value(), stored.actions};
  for (const auto& [provider, id] : stored.credentials) reply.has_key.insert(provider);
  return reply;
}

nlohmann::json Public::to_value() const {
  nlohmann::json value = json::record_value(kConfigShape, &config);
  value["hasKey"] = nlohmann::json::object();
  for (const std::string& provider : has_key) value["hasKey"][provider] = true;
  value["hasProxyPassword"] = has_proxy_password;
  value["actions"] = nlohmann::json::array();
  for (const actions::Action& action : actions) {
    value["actions"].push_back(json::record_value(kActionShape, &action));
  }
  return value;
}

}  // namespace kimbet::ai::config
