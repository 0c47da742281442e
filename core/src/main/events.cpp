/*
 * Registers four commands that read their arguments by name and settle the call through its
 * resolver. A handler either resolves, or returns at once because required_text has already
 * rejected the call. The two emitting handlers capture the app by reference, so it must outlive
 * their use by the router.
 */
#include "main/events.h"

#include <optional>
#include <string>

#include <fmt/format.h>

namespace kimbet::main {
namespace {

// The text argument `key`, or none after rejecting the call.
std::optional<std::string> required_text(const Invoke& invoke, std::string_view key) {
  const json::Value* value = argument(invoke, key);
  if (value && value->is_string()) return std::string(value->string());
  invoke.resolver->reject(
      fmt::format("invalid args `{}` for command `{}`: expected a text", key, invoke.command));
  return std::nullopt;
}

// A missing payload becomes JSON null, so an event may be sent without one.
nlohmann::json payload(const Invoke& invoke) {
  const json::Value* value = argument(invoke, "payload");
  return value ? value->to_nlohmann() : nlohmann::json(nullptr);
}

}  // namespace

void add_event_commands(Router& router, AppHandle& app) {
  router.add("plugin:event|emit", [&app](const Invoke& invoke) {
    const auto event = required_text(invoke, "event");
    if (!event) return;
    app.emit(*event, payload(invoke));
    invoke.resolver->resolve(nullptr);
  });
  router.add("plugin:event|emit_to", [&app](const Invoke& invoke) {
    // The target is checked first, so a call lacking both texts is rejected once, for the target.
    const auto target = required_text(invoke, "target");
    if (!target) return;
    const auto event = required_text(invoke, "event");
    if (!event) return;
    app.emit_to(*target, *event, payload(invoke));
    invoke.resolver->resolve(nullptr);
  });
  // Stores nothing: it checks the event name and hands the handler value back, or null when there
  // is none.
  router.add("plugin:event|listen", [](const Invoke& invoke) {
    if (!required_text(invoke, "event")) return;
    const json::Value* handler = argument(invoke, "handler");
    invoke.resolver->resolve(handler ? handler->to_nlohmann() : nlohmann::json(nullptr));
  });
  router.add("plugin:event|unlisten",
             [](const Invoke& invoke) { invoke.resolver->resolve(nullptr); });
}

}  // namespace kimbet::main
