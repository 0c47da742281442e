/*
 * Reads version texts into three numbers plus pre-release identifiers and orders the results.
 * read_version peels the text from its end: build part, then pre-release, then the three numbers,
 * each piece checked by identifiers and number. The ordering leans on those checks, since numeric
 * identifiers without leading zeros can be compared by length and then as text.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace kimbet::updater {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// from_chars reports overflow, so 18446744073709551615 is read and one more gives none; "0"
// passes, "01" does not.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The text split at `separator`, or none when a piece is empty or holds other characters
// than ASCII letters, digits and "-".
std::optional<std::vector<std::string>> identifiers(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  while (true) {
    const auto end = text.find(separator);
    const auto piece = text.substr(0, end);
    const bool valid = !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
    if (!valid) return std::nullopt;
    pieces.emplace_back(piece);
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

// Numbers are compared without conversion: "9" is below "10" because it is shorter, and equal
// lengths compare digit by digit.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_number = all_digits(a), b_number = all_digits(b);
  if (a_number && b_number) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number)
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0)
    return order;
  // false orders before true, so the side without a pre-release is the greater: 1.0.0-rc is below
  // 1.0.0.
  if (a.prerelease.empty() || b.prerelease.empty())
    return a.prerelease.empty() <=> b.prerelease.empty();
  // When one list is the start of the other, the shorter is less: alpha comes before alpha.1.
  return std::lexicographical_compare_three_way(a.prerelease.begin(), a.prerelease.end(),
                                                b.prerelease.begin(), b.prerelease.end(),
                                                compare_identifier);
}

std::optional<Version> read_version(std::string_view text) {
  // The build part has to go first, as it may hold a "-" itself: in "1.0.0+a-b" that dash starts
  // no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!identifiers(text.substr(plus + 1), '.')) return std::nullopt;
    text = text.substr(0, plus);
  }
  Version version;
  // Only the first dash cuts, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto prerelease = identifiers(text.substr(dash + 1), '.');
    if (!prerelease) return std::nullopt;
    // Rejects numeric identifiers with leading zeros or beyond 64 bits; "01" fails here, "0a" is a
    // word and stays.
    for (const auto& identifier : *prerelease)
      if (all_digits(identifier) && !number(identifier)) return std::nullopt;
    version.prerelease = std::move(*prerelease);
    text = text.substr(0, dash);
  }
  // identifiers lets letters through, so "1.x.0" is split here and refused by number below.
  const auto core = identifiers(text, '.');
  if (!core || core->size() != 3) return std::nullopt;
  const auto major = number((*core)[0]), minor = number((*core)[1]), patch = number((*core)[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace kimbet::updater
