/*
 * Builds the body of a usage ping as text, by appending rather than through a JSON tree, so the
 * keys keep the order in which they are added. The factories fill a packet; to_json opens the
 * object with the id, and each helper after that puts a comma before its own key, so an absent
 * optional leaves no trace. Text is quoted by json_string, while numbers and the fixed channel
 * words go in as they are.
 */
#include "telemetry/packet.h"

#include <nlohmann/json.hpp>

namespace kimbet::telemetry {
namespace {

// The replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw out of
// to_json.
std::string json_string(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Neither argument is escaped here: the key must be plain and the value a finished JSON token.
void add(std::string& out, std::string_view key, std::string_view quoted_or_number) {
  out += ",\"";
  out += key;
  out += "\":";
  out += quoted_or_number;
}

template <class Number>
void add_number(std::string& out, std::string_view key, const std::optional<Number>& value) {
  // A present zero is still written, so "pc":0 stays distinct from no "pc" at all.
  if (value) add(out, key, std::to_string(static_cast<std::uint64_t>(*value)));
}

void add_text(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  if (value) add(out, key, json_string(*value));
}

}  // namespace

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Install:
      return "install";
    case Kind::Launch:
      return "launch";
    case Kind::Beat:
      return "beat";
    case Kind::Off:
      return "off";
  }
  return "install";
}

Packet Packet::make(std::string id, Kind kind, const Environment& environment) {
  Packet packet;
  packet.id = std::move(id);
  packet.kind = kind;
  packet.environment = environment;
  return packet;
}

Packet Packet::launch(std::string id, const Environment& environment, const Previous& previous) {
  Packet packet = make(std::move(id), Kind::Launch, environment);
  packet.pv = previous.version;
  packet.pc = previous.clean;
  packet.pm = previous.minutes;
  return packet;
}

std::string Packet::to_json() const {
  std::string out = "{\"id\":" + json_string(id);
  add(out, "k", json_string(kind_name(kind)));
  add(out, "v", json_string(environment.version));
  add(out, "ch", environment.dev ? "\"dev\"" : "\"release\"");
  add(out, "os", json_string(environment.os));
  add(out, "osv", json_string(environment.osv));
  add(out, "arch", json_string(environment.arch));
  add(out, "lang", json_string(environment.lang));
  add_number(out, "up", up);
  add_number(out, "act", act);
  add_text(out, "mode", mode);
  add_text(out, "pv", pv);
  add_number(out, "pc", pc);
  add_number(out, "pm", pm);
  out += "}";
  return out;
}

}  // namespace kimbet::telemetry
