/*
 * Takes each call from a page to the code that answers it, chosen by the command's name. Plugin
 * commands must pass the permission check and then go to the handler table; a few names are
 * handled by the router itself, and other names try the table as well. The built-in commands that
 * need the engine are refused as not ready until attach has supplied one. Quick commands settle
 * the resolver on the spot, while those given the pool carry it along in a callback and settle
 * when their work ends.
 */
#include "main/router.h"

#include <fmt/format.h>

#include "commands/clipboard.h"
#include "commands/decode/request.h"
#include "commands/request_task.h"
#include "commands/search_task.h"
#include "commands/windows.h"
#include "main/acl.h"
#include "session/windows.h"

namespace kimbet::main {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kNotReady = "the application state is not ready";

// A request that came ready with the call wins over the arguments and is moved out, so this may
// run once per call. Otherwise JSON arguments are decoded, and a body that is not JSON gives an
// empty BytesBody.
commands::Argument request_argument(Invoke& invoke) {
  if (invoke.request) return std::move(*invoke.request);
  if (auto* named = std::get_if<json::Value>(&invoke.arguments))
    return commands::take_request(*named);
  return commands::BytesBody{};
}

// Settles the call through its resolver: resolved with the reply, or rejected.
std::function<void(commands::Settled)> settle_through(std::shared_ptr<Resolver> resolver) {
  // The callback shares ownership of the resolver, keeping it alive after route returns. If the
  // callback is dropped without being called and was the last owner, the resolver's destructor
  // rejects the call.
  return [resolver = std::move(resolver)](commands::Settled settled) {
    if (settled.resolved) {
      resolver->resolve(settled.value);
    } else {
      resolver->reject(settled.value);
    }
  };
}

}  // namespace

// Null covers three cases alike: a body that is not JSON, JSON that is not an object, and a
// missing key.
const json::Value* argument(const Invoke& invoke, std::string_view key) {
  const auto* named = std::get_if<json::Value>(&invoke.arguments);
  return named && named->is_object() ? named->find(key) : nullptr;
}

// A value of another type gives the fallback without refusing the call; commands that must tell
// the two apart use argument.
std::string text_argument(const Invoke& invoke, std::string_view key, std::string fallback) {
  const json::Value* value = argument(invoke, key);
  return value && value->is_string() ? std::string(value->string()) : fallback;
}

// Only a literal true counts; a missing value, 1 or the text "true" is false.
bool flag_argument(const Invoke& invoke, std::string_view key) {
  const json::Value* value = argument(invoke, key);
  return value && value->type() == json::Value::Type::Bool && value->boolean();
}

std::optional<std::uint64_t> channel_argument(const Invoke& invoke, std::string_view key) {
  const json::Value* value = argument(invoke, key);
  // A channel arrives as an object holding its number: {"__CHANNEL__": 7} gives 7, while a bare 7
  // gives none.
  const json::Value* id = value && value->is_object() ? value->find("__CHANNEL__") : nullptr;
  if (!id || id->type() != json::Value::Type::Unsigned) return std::nullopt;
  return id->unsigned_number();
}

Router::Router(AppHandle& app, support::Pool& pool) : app_(app), pool_(pool) {}

void Router::attach(std::shared_ptr<Engine> engine) {
  engine_ = std::move(engine);
}

void Router::add(std::string command, Handler handler) {
  // A second handler for a command replaces the first. One added under a name that route handles
  // itself, such as "search", is not reached.
  handlers_.insert_or_assign(std::move(command), std::move(handler));
}

void Router::route(Invoke invoke) {
  Resolver& resolver = *invoke.resolver;
  if (invoke.command.starts_with(kPluginPrefix)) {
    // The check comes before the lookup, so a refused command gets the permission text even if no
    // handler exists for it. An allowed one goes on to the handler table below.
    if (auto refused = acl::refusal(invoke.command, invoke.label)) {
      resolver.reject(*refused);
      return;
    }
  } else if (invoke.command == "request") {
    if (!engine_) {
      resolver.reject(kNotReady);
      return;
    }
    commands::request(engine_, pool_, invoke.label, request_argument(invoke),
                      settle_through(invoke.resolver));
    return;
  } else if (invoke.command == "search") {
    search(invoke);
    return;
  } else if (invoke.command == "clipboard_image" || invoke.command == "clipboard_write_png") {
    // The call is handed over whole, so nothing here may use `invoke` afterwards.
    clipboard(std::move(invoke));
    return;
  } else if (invoke.command == "new_window") {
    auto label = session::desktop::new_window(app_.windows());
    if (label.ok()) {
      resolver.resolve(*label);
    } else {
      resolver.reject(label.error().to_value());
    }
    return;
  } else if (invoke.command == "close_window") {
    close_window(invoke);
    return;
  }
  if (const auto handler = handlers_.find(invoke.command); handler != handlers_.end()) {
    handler->second(invoke);
    return;
  }
  resolver.reject(fmt::format("Command {} not found", invoke.command));
}

void Router::search(const Invoke& invoke) {
  Resolver& resolver = *invoke.resolver;
  const json::Value* id = argument(invoke, "id");
  const json::Value* query = argument(invoke, "query");
  const std::optional<std::uint64_t> channel = channel_argument(invoke, "channel");
  // Presence is checked for all three keys before any type, so the first missing one is named even
  // when an earlier one is misshapen. The channel is looked up again because `channel` is also
  // empty for a value of the wrong shape.
  for (const auto& [key, present] : {std::pair{"id", id != nullptr},
                                     {"query", query != nullptr},
                                     {"channel", argument(invoke, "channel") != nullptr}}) {
    if (!present) {
      resolver.reject(fmt::format("command search missing required key {}", key));
      return;
    }
  }
  if (!id->is_string()) {
    resolver.reject("invalid args `id` for command `search`: expected a string");
    return;
  }
  if (!channel) {
    resolver.reject("invalid args `channel` for command `search`: expected a channel");
    return;
  }
  // Decoded before the engine is asked for, so a malformed query gets its own message even while
  // the state is not ready.
  auto decoded = commands::decode_query(*query);
  if (!decoded) {
    resolver.reject(
        fmt::format("invalid args `query` for command `search`: {}", decoded.error().text()));
    return;
  }
  if (!engine_) {
    resolver.reject(kNotReady);
    return;
  }
  // There are two ways back to the page: the channel for what the search sends along the way, and
  // the resolver for its one final answer.
  commands::search(engine_, pool_, invoke.label, std::string(id->string()),
                   std::move(decoded).value(), app_.channel(invoke.label, *channel),
                   settle_through(invoke.resolver));
}

// Both run on the request pool: reading the clipboard waits for the main thread, and a
// large picture takes a while to encode or decode.
void Router::clipboard(Invoke invoke) {
  if (!engine_) {
    invoke.resolver->reject(kNotReady);
    return;
  }
  const bool image = invoke.command == "clipboard_image";
  std::function<Result<nlohmann::json>()> work;
  if (image) {
    const json::Value* id = argument(invoke, "id");
    const json::Value* name = argument(invoke, "name");
    for (const auto& [key, value] : {std::pair{"id", id}, std::pair{"name", name}}) {
      // Here a value that is not a text is reported as missing too, unlike in search.
      if (!value || !value->is_string()) {
        invoke.resolver->reject(
            fmt::format("command clipboard_image missing required key {}", key));
        return;
      }
    }
    work = [engine = engine_, label = invoke.label, id = id->string(), name = name->string()] {
      return commands::clipboard_image(*engine, label, id, name);
    };
  } else {
    // The closure owns the body, since this method returns without waiting for the pool to run it.
    work = [engine = engine_, body = std::move(invoke.arguments)] {
      // Raw bytes are passed on as a view into the captured body; JSON arguments are passed on as
      // none, leaving the answer to the command.
      const auto* png = std::get_if<std::string>(&body);
      return commands::clipboard_write_png(
          *engine, png ? std::optional<std::string_view>(*png) : std::nullopt);
    };
  }
  commands::start_task(pool_, image ? "clipboard_image" : "clipboard_write_png", std::move(work),
                       settle_through(invoke.resolver));
}

void Router::close_window(const Invoke& invoke) {
  Resolver& resolver = *invoke.resolver;
  const json::Value* quitting = argument(invoke, "quitting");
  if (!quitting) {
    resolver.reject("command close_window missing required key quitting");
    return;
  }
  // The flag is required and strictly typed: flag_argument would turn a missing or misshapen value
  // into false unnoticed.
  if (quitting->type() != json::Value::Type::Bool) {
    resolver.reject("invalid args `quitting` for command `close_window`: expected a boolean");
    return;
  }
  if (!engine_) {
    resolver.reject(kNotReady);
    return;
  }
  // The status comes back directly, so the call is settled here without a callback. A failure is
  // sent as the error's value, not just its text.
  if (const Status closed = commands::close_window(engine_, invoke.label, quitting->boolean());
      !closed.ok()) {
    resolver.reject(closed.error().to_value());
    return;
  }
  resolver.resolve(nullptr);
}

}  // namespace kimbet::main
