#pragma once
// The facts every packet repeats, gathered once per process: the system's version from its
// release file and the interface language, from the settings or else from the writer's
// preferred languages and locale.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "telemetry/packet.h"
#include "updater/product.h"

namespace kimbet::telemetry {

// The system this build runs on: "linux", and the processor it was built for ("x86_64",
// "aarch64"), as the release index names it after "linux-".
inline constexpr std::string_view kOs = "linux";
inline constexpr std::string_view kArch =
    updater::kPlatform.substr(updater::kPlatform.find('-') + 1);

// The VERSION_ID of an os-release text (quotes removed), or nothing when it has none.
std::optional<std::string> release_version(std::string_view os_release);

// A version text cut to its leading digits and dots (at most 20 characters), without dots
// at either end; "0" when nothing is left.
std::string os_version(std::string_view text);

// Reads an environment variable; nothing when it is not set.
using Getenv = std::function<std::optional<std::string>(const char* name)>;
Getenv process_environment();

// The language candidates in the order they are tried: the first 8 entries of LANGUAGE
// (colon-separated; an entry that is empty, 64 bytes or longer, or not UTF-8 is skipped),
// then LC_ALL, LC_MESSAGES and LANG, each cut before its first "@" or "." and skipped when
// that leaves nothing, "C" or "POSIX" (or when it is not UTF-8).
std::vector<std::string> language_candidates(const Getenv& getenv);

// The interface language code packets carry: `setting` when it is one of the 16 codes,
// else the first candidate that maps to one, else "en".
std::string language(std::optional<std::string_view> setting,
                     const std::vector<std::string>& candidates);

// The record for this process: `version` and `dev` as given, kOs, kArch, the version of
// "/etc/os-release" ("0" when it cannot be read) and language() over `setting` and the
// process's candidates.
Environment gather(std::string version, bool dev, std::optional<std::string_view> setting);

}  // namespace kimbet::telemetry
