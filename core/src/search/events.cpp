/*
 * Turns one search event into JSON text and sends it: std::visit picks the Writer overload for the
 * alternative held, which appends to a string local to the call, so a new alternative needs an
 * overload before this compiles.
 */
#include "search/events.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/json_text.h"

namespace kimbet::search {
namespace {

struct Writer {
  std::string& out;

  void operator()(const SearchEvent::Batch& batch) const {
    out += R"({"type":"batch","hits":[)";
    for (const Hit& hit : batch.hits) {
      // `hit` refers into the vector, so only the first one has the address data(); an empty batch
      // leaves "hits":[].
      if (&hit != batch.hits.data()) out.push_back(',');
      out += R"({"path":)";
      support::json::append_string(out, hit.path);
      fmt::format_to(std::back_inserter(out), R"(,"line":{},"text":)", hit.line);
      support::json::append_string(out, hit.text);
      out.push_back('}');
    }
    out += "]}";
  }
  void operator()(const SearchEvent::Done& done) const {
    // Doubled braces print as one, and a bool prints as true or false, which JSON takes unquoted.
    fmt::format_to(std::back_inserter(out),
                   R"({{"type":"done","count":{},"cancelled":{},"truncated":{},"errors":{}}})",
                   done.count, done.cancelled, done.truncated, done.errors);
  }
  void operator()(const SearchEvent::Failure& failure) const {
    out += R"({"type":"error","message":)";
    out += support::json::compact(failure.error.to_value());
    out.push_back('}');
  }
};

}  // namespace

bool SearchEvent::serialize(platform::Channel& channel) const {
  std::string text;
  text.reserve(128);
  std::visit(Writer{text}, kind);
  return channel.send(std::move(text));
}

}  // namespace kimbet::search
