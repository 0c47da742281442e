#pragma once
// Invoke routing: every call a page makes reaches Router::route on the main thread. The
// shell's own commands ("request", "new_window", "close_window", ...) are open to every
// window; a framework command ("plugin:<group>|<name>") runs only when the table of
// main/acl.h grants it to the calling window and a handler was added for it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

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
};

// The named argument `key` of a call: none when the call has a body or lacks the key.
const json::Value* argument(const Invoke& invoke, std::string_view key);

// The text argument `key`, or `fallback` when absent or not a text.
std::string text_argument(const Invoke& invoke, std::string_view key, std::string fallback = "");
// Whether the argument `key` is the boolean true.
bool flag_argument(const Invoke& invoke, std::string_view key);

// A framework command's work: it settles the call through its resolver, now or later.
using Handler = std::function<void(const Invoke& invoke)>;

class Router {
 public:
  Router(AppHandle& app, support::Pool& pool);

  // The Engine, once the setup hook built it; calls that need it are refused before.
  void attach(std::shared_ptr<Engine> engine);
  // Handles the framework command `command` ("plugin:window|title").
  void add(std::string command, Handler handler);

  // Routes one call. An unknown command is rejected with "Command <name> not found"; a
  // framework command the table does not grant to the window, with "Command <name> not
  // allowed by ACL". "request" answers from the request pool; every other call settles
  // before this returns unless its handler answers later.
  void route(Invoke invoke);

 private:
  void clipboard(Invoke invoke);
  void close_window(const Invoke& invoke);

  AppHandle& app_;
  support::Pool& pool_;
  std::shared_ptr<Engine> engine_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace kimbet::main
