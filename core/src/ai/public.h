#pragma once
// ai::config::Public: the AI settings as the front end sees them. Credential ids never leave
// the core: the reply says only which providers have a key and whether a proxy password is
// kept.

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/actions.h"
#include "ai/config.h"

namespace kimbet::ai::config {

struct Public {
  Config config;
  std::set<std::string> has_key;    // "hasKey": the providers with a credentials entry
  bool has_proxy_password = false;  // "hasProxyPassword"
  std::vector<actions::Action> actions;

  static Public from_stored(const Stored& stored);
};

}  // namespace kimbet::ai::config
