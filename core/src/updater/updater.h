#pragma once
// The updater: asks the release index whether a newer version exists, downloads the package
// it names and puts it in place of the running program once its signature verifies against
// the key compiled into the program (updater/product.h). The two page commands that reach
// it, "plugin:updater|check" and "plugin:updater|download_and_install", take and answer
// the JSON shapes described below.
//
// The release index is a JSON object:
//   {"version": "0.6.0", "notes": "...", "pub_date": "2026-12-01T09:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// "notes" and "pub_date" may be missing; "signature" is the standard base64 of the
// package's minisign signature file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "error/result.h"

namespace kimbet::updater {

struct Config {
  std::string endpoint;                       // the release index
  std::string public_key;                     // standard base64 of the minisign public key file
  std::string current_version;                // the running program's version
  std::string platform;                       // the index's entry for this program ("linux-x86_64")
  std::optional<std::string> proxy;           // a proxy URL; none: the proxy environment variables
  std::chrono::milliseconds timeout{30'000};  // the whole index request
};

struct Update {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;   // the index's "pub_date"
  std::optional<std::string> notes;  // the index's "notes"
  std::string url;                   // the package
  std::string signature;             // the package's signature file, decoded
};

// Reads the release index. None when its version is not newer than the running one. Fails
// with Io when the index cannot be fetched (more than 1 MiB counts as a failure) and with
// Invalid when it is not JSON, lacks a member or this platform's entry, or spells a version
// that is not a semantic version.
Result<std::optional<Update>> check(const Config& config);

// What an install tells while the package arrives: its announced length (none when the
// server gives none) before the first piece, then the length of each piece.
struct Progress {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::size_t length)> piece;
};

// Downloads the update's package and replaces `target` with it: the package is written to
// a temporary file beside the target, verified against the configured key (key id,
// signature over the package, global signature over the trusted comment), given the
// target's permission bits, flushed and renamed over it. Fails with Invalid when the
// target is not a regular file (after following links), the key or signature is
// misshapen or either signature does not verify; with Io when the download fails, is cut
// short or passes 512 MiB, or the file cannot be written. On failure the target is
// untouched and no temporary file stays behind.
Status install(const Config& config, const Update& update, const std::filesystem::path& target,
               const Progress& progress = {});

// check, then install when an update was found.
Status download_and_install(const Config& config, const std::filesystem::path& target,
                            const Progress& progress = {});

// The arguments of both commands: an object whose members are all optional, "timeout"
// (whole milliseconds above 0, for the index request) and "proxy" (a proxy URL); other
// members are ignored. Fails with Invalid naming the member that is misshapen.
Result<Config> with_arguments(Config config, const nlohmann::json& arguments);

// The answer of "plugin:updater|check": null without an update, else
// {"version", "currentVersion", "date", "body"}, the last two null when the index has
// none. "plugin:updater|download_and_install" answers null.
nlohmann::json answer(const std::optional<Update>& update);

}  // namespace kimbet::updater
