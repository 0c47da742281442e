#pragma once
// Invoke routing: every call a page makes reaches Router::route on the main thread. The
// shell's own commands ("request", "new_window", "close_window", ...) are open to every
// window; a framework command ("plugin:<group>|<name>") runs only when the table of
// main/acl.h grants it to the calling window and a handler was added for it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "commands/request_task.h"
#include "engine/engine.h"
#include "json/reader.h"
#include "main/app_handle.h"
#include "main/resolver.h"
#include "support/pool.h"

namespace kimbet::main {

// One call from a page.
struct Invoke {
  std::string command;
  std::string label;  // the calling page's window
  // The named arguments (a JSON object), or the raw bytes of a body.
  std::variant<json::Value, std::string> arguments;
  std::shared_ptr<Resolver> resolver;
  // A "request" call's argument as the bridge read it from the arguments text, bounded
  // before parsing (commands::read_arguments); none: taken from `arguments`.
  std::optional<commands::Argument> request = std::nullopt;
};

// The named argument `key` of a call: none when the call has a body or lacks the key.
const json::Value* argument(const Invoke& invoke, std::string_view key);

// The text argument `key`, or `fallback` when absent or not a text.
std::string text_argument(const Invoke& invoke, std::string_view key, std::string fallback = "");
// Whether the argument `key` is the boolean true.
bool flag_argument(const Invoke& invoke, std::string_view key);
// The id of the message channel the page passed as the argument `key`, written
// {"__CHANNEL__": id}; none when absent or of another shape.
std::optional<std::uint64_t> channel_argument(const Invoke& invoke, std::string_view key);

// A command's work: it settles the call through its resolver, now or later.
using Handler = std::function<void(const Invoke& invoke)>;

class Router {
 public:
  Router(AppHandle& app, support::Pool& pool);

  // The Engine, once the setup hook built it; calls that need it are refused before.
  void attach(std::shared_ptr<Engine> engine);
  // Handles the command `command`: a framework command ("plugin:window|title"), or a
  // command of the desktop's own beside the shell's.
  void add(std::string command, Handler handler);

  // Routes one call. An unknown command is rejected with "Command <name> not found"; a
  // framework command the table does not grant to the window, with "Command <name> not
  // allowed by ACL". "request" answers from the request pool; every other call settles
  // before this returns unless its handler answers later.
  void route(Invoke invoke);

 private:
  // The workspace search of the calling window, its hits sent on the page's channel
  // "channel"; a missing or misshapen argument is refused before anything runs.
  void search(const Invoke& invoke);
  // The clipboard picture commands, on the request pool.
  void clipboard(Invoke invoke);
  void close_window(const Invoke& invoke);

  AppHandle& app_;
  support::Pool& pool_;
  std::shared_ptr<Engine> engine_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace kimbet::main
