#pragma once
// The `request` command: the one road from a page to every request kind. It decodes the
// invoke argument "request", runs commands::execute for the calling window on the request
// pool, and settles the call exactly once: resolved with the reply, or rejected with the
// error's JSON value, or, for an argument that cannot be decoded, with a JSON text. Before
// an OtherWindow rejection it brings the owning window forward.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "support/pool.h"

namespace kimbet {
class Engine;
}

namespace kimbet::commands {

// The invoke argument "request" as the call carried it: absent, a raw byte body in place
// of JSON arguments, or a JSON value.
struct Absent {};
struct BytesBody {};
using Argument = std::variant<Absent, BytesBody, json::Value>;

// How a call settled.
struct Settled {
  bool resolved = false;  // true: `value` is the reply; false: the rejection
  nlohmann::json value;
};

// The text of a reply or rejection value: compact JSON, every object's members in byte
// order of their keys, floating-point values that are not finite as null, invalid UTF-8
// replaced by U+FFFD.
std::string reply_text(const nlohmann::json& value);

// Starts one call for the window `label`. An argument that cannot be decoded settles at
// once on the calling thread with the text "invalid args `request` for command
// `request`: {}" (or "command request missing required key request", or the bytes-body
// text); nothing runs. Otherwise the request runs on `pool` and `settle` is called from
// that thread; an exception escaping the request, or a job the pool drops unrun, settles
// with Io. A refusal by another window ("OtherWindow") brings that window forward through
// the Engine's window host.
void request(std::shared_ptr<Engine> engine, support::Pool& pool, std::string label,
             Argument argument, std::function<void(Settled)> settle);

}  // namespace kimbet::commands
