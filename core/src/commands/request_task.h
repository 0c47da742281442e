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

#include "error/result.h"
#include "json/reader.h"
#include "support/pool.h"

namespace kimbet {
class Engine;
}

namespace kimbet::commands {

// The invoke argument "request" as the call carried it: absent, a raw byte body in place
// of JSON arguments, arguments longer than kMaxRequestBytes (never parsed) or holding more
// than kMostRequestValues values (the bounds and their refusal text are in
// commands/decode/request.h), or a JSON value.
struct Absent {};
struct BytesBody {};
struct Oversize {};
using Argument = std::variant<Absent, BytesBody, Oversize, json::Value>;

// The argument "request" of an invoke's arguments text, a JSON object: Oversize for a text
// longer than kMaxRequestBytes, refused before any parsing, or holding more than
// kMostRequestValues values, refused as the reader meets the value past the bound; the
// value of the member "request", moved out of the parsed text; Absent when there is no such
// member or the text is not a JSON object. A text that is not JSON fails with the reader's
// error.
Result<Argument> read_arguments(std::string_view text);

// The member "request" of parsed invoke arguments, moved out of them (its last value when
// repeated): Absent when `arguments` has no such member or is not an object.
Argument take_request(json::Value& arguments);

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
// `request`: {}", the placeholder holding the decoder's message, "command request missing
// required key request", the bytes-body text or oversize_message(); nothing runs.
// Otherwise the argument's value tree is gone once it is decoded, the request runs on
// `pool` and `settle` is called from that thread; an exception escaping the request, or a
// job the pool drops unrun, settles with Io. A refusal by another window ("OtherWindow")
// brings that window forward through the Engine's window host.
void request(std::shared_ptr<Engine> engine, support::Pool& pool, std::string label,
             Argument argument, std::function<void(Settled)> settle);

// Runs `work` on `pool` and settles the call with its reply, or its error's value; `work`
// and what it holds are destroyed first. An exception escaping it settles with Io "{task}
// task panicked: {what}", a job the pool drops unrun with Io "{task} task was cancelled".
// `task` names a command and outlives the call (a literal).
void start_task(support::Pool& pool, std::string_view task,
                std::function<Result<nlohmann::json>()> work, std::function<void(Settled)> settle);

}  // namespace kimbet::commands
