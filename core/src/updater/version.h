#pragma once
// Release versions: "MAJOR.MINOR.PATCH", optionally "-" and pre-release identifiers and
// "+" and build identifiers, compared as semantic versions.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::updater {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // empty for a release

  // Releases after their pre-releases; pre-release identifiers one by one, numbers below
  // words, numbers by value; build identifiers play no part.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

// The version a text spells, or none: numbers without leading zeros, identifiers of ASCII
// letters, digits and "-", none of them empty.
std::optional<Version> read_version(std::string_view text);

}  // namespace kimbet::updater
