/*
 * Sends one envelope per call: resolve, reject and the destructor all go through settle, where the
 * first to arrive delivers.
 */
#include "main/resolver.h"

#include "commands/request_task.h"

namespace kimbet::main {

Resolver::Resolver(std::function<void(std::string)> deliver) : deliver_(std::move(deliver)) {}

Resolver::~Resolver() {
  reject("the call ended without an answer");
}

bool Resolver::resolve(const nlohmann::json& value) {
  return settle("ok", value);
}

bool Resolver::reject(const nlohmann::json& value) {
  return settle("err", value);
}

bool Resolver::settle(const char* member, const nlohmann::json& value) {
  // The exchange reads and sets the flag in one step, so of two threads answering together just
  // one sees false and delivers.
  if (settled_.exchange(true)) return false;
  deliver_(commands::reply_text(nlohmann::json{{member, value}}));
  return true;
}

}  // namespace kimbet::main
