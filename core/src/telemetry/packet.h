#pragma once
// What one usage ping says: the packet, the facts about the program and the system that
// every packet repeats, and its JSON form, the body of the post.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::telemetry {

enum class Kind { Install, Launch, Beat, Off };

// "install", "launch", "beat" or "off".
std::string_view kind_name(Kind kind);

// Gathered once per process.
struct Environment {
  std::string version;  // the application's version text
  std::string os;       // "linux"
  std::string osv;      // the system's version, "0" when it cannot be told
  std::string arch;     // the processor the build runs on: "x86_64", "aarch64"
  std::string lang;     // one of the 16 interface language codes
  bool dev = false;     // the development channel
};

// What the first packet of a launch says about the run before it.
struct Previous {
  std::optional<std::string> version;
  std::optional<std::uint8_t> clean;  // 0 or 1
  std::optional<std::uint32_t> minutes;
  bool operator==(const Previous&) const = default;
};

struct Packet {
  std::string id;
  Kind kind = Kind::Install;
  Environment environment;
  std::optional<std::uint32_t> up;  // beat: minutes since the run began
  std::optional<std::uint8_t> act;  // beat: 1 when an edit was applied since the last beat
  std::optional<std::string> mode;  // beat: "write", "split" or "source", when known
  std::optional<std::string> pv;    // launch: the previous run's version
  std::optional<std::uint8_t> pc;   // launch: 1 when the previous run ended cleanly
  std::optional<std::uint32_t> pm;  // launch: the previous run's minutes

  // A packet of `kind` with every optional field absent.
  static Packet make(std::string id, Kind kind, const Environment& environment);
  // The launch packet: pv, pc and pm from `previous`, each only when it is there.
  static Packet launch(std::string id, const Environment& environment, const Previous& previous);

  // One compact object: "id", "k", "v", "ch" ("dev" or "release"), "os", "osv", "arch",
  // "lang", then "up", "act", "mode", "pv", "pc", "pm", each only when set, in that order.
  std::string to_json() const;
};

}  // namespace kimbet::telemetry
