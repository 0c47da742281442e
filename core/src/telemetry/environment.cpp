/*
 * Gathers the system version and interface language that packets carry. gather reads the release
 * file through release_version and os_version, and picks the language from the setting or from the
 * candidates that language_candidates collects out of the environment. Reading the environment
 * goes through a Getenv function, so the candidate logic works on whatever source it is given.
 * Missing or unusable facts end in the fixed values "0" and "en" instead of an error.
 */
#include "telemetry/environment.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/environment.h"
#include "support/utf8.h"

namespace kimbet::telemetry {
namespace {

constexpr std::array<std::string_view, 16> kCodes = {"en", "zh-CN", "zh-TW", "ja", "ko", "ru",
                                                     "es", "pt-BR", "fr",    "vi", "ms", "id",
                                                     "th", "de",    "ar",    "tr"};
constexpr std::size_t kPreferredEntries = 8;
constexpr std::size_t kEntryBuffer = 64;  // bytes, its terminating NUL included
constexpr std::size_t kVersionLength = 20;

// Brings locale names and language tags to one form: "pt_BR" and "pt-BR" both become "pt-br".
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  return out;
}

bool has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::optional<std::string> code_for(const std::string& raw) {
  const std::string candidate = lowered(raw);
  if (candidate.size() != 1) {
    if (candidate.starts_with("zh")) {
      // The script is tested before the regions, so "zh-Hans-HK" stays simplified although it
      // contains "hk".
      if (has(candidate, "hans")) return "zh-CN";
      for (const auto part : {"tw", "hk", "mo", "hant"})
        if (has(candidate, part)) return "zh-TW";
      // Chinese without a traditional script or region, such as plain "zh" or "zh-SG", counts as
      // simplified.
      return "zh-CN";
    }
    // "in" is the older code for Indonesian. The hyphen in the second test keeps out longer codes
    // that merely begin with these letters.
    if (candidate == "in" || candidate.starts_with("in-")) return "id";
    // Portuguese of any region gets the one Portuguese code in the list, "pt-PT" included.
    if (candidate.starts_with("pt")) return "pt-BR";
  }
  // The part before the first hyphen lets a region without a code of its own match its language:
  // "de-at" gives "de". Without a hyphen, find returns npos and the whole text is used.
  const std::string_view primary = std::string_view(candidate).substr(0, candidate.find('-'));
  for (const std::string_view code : kCodes)
    if (lowered(code) == candidate || code == primary) return std::string(code);
  return std::nullopt;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1));
}

}  // namespace

std::optional<std::string> release_version(std::string_view os_release) {
  std::istringstream lines{std::string(os_release)};
  for (std::string line; std::getline(lines, line);) {
    // The name must start the line, and the first such line decides, even when its value is empty.
    if (!line.starts_with("VERSION_ID=")) continue;
    std::string value = trimmed(std::string_view(line).substr(11));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

std::string os_version(std::string_view text) {
  const std::string whole = trimmed(text);
  std::string lead;
  for (const char c : whole) {
    // The limit applies before the outer dots are removed. "22.04.3 LTS" stops at the space and
    // gives "22.04.3", while "rolling" collects nothing and gives "0".
    if (lead.size() == kVersionLength || !((c >= '0' && c <= '9') || c == '.')) break;
    lead.push_back(c);
  }
  const auto first = lead.find_first_not_of('.');
  if (first == std::string::npos) return "0";
  return lead.substr(first, lead.find_last_not_of('.') - first + 1);
}

Getenv process_environment() {
  return [](const char* name) { return platform::SystemEnvironment().get(name); };
}

std::vector<std::string> language_candidates(const Getenv& getenv) {
  std::vector<std::string> candidates;
  if (const auto preferred = getenv("LANGUAGE")) {
    std::istringstream entries(*preferred);
    std::string entry;
    // Skipped entries count towards the limit as well, so a ninth entry is not reached even when
    // earlier ones were empty.
    for (std::size_t taken = 0; taken < kPreferredEntries && std::getline(entries, entry, ':');
         ++taken)
      if (!entry.empty() && entry.size() < kEntryBuffer && support::utf8::valid(entry))
        candidates.push_back(entry);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = getenv(name);
    if (!value || !support::utf8::valid(*value)) continue;
    // Cuts off encoding and modifier: "de_AT.UTF-8" and "de_AT@euro" both leave "de_AT".
    std::string locale = value->substr(0, value->find_first_of("@."));
    if (locale.empty() || locale == "C" || locale == "POSIX") continue;
    candidates.push_back(std::move(locale));
  }
  return candidates;
}

std::string language(std::optional<std::string_view> setting,
                     const std::vector<std::string>& candidates) {
  // The setting must equal a code exactly; "EN" or "pt-br" is not mapped but passed over for the
  // candidates.
  if (setting && std::find(kCodes.begin(), kCodes.end(), *setting) != kCodes.end())
    return std::string(*setting);
  for (const std::string& candidate : candidates)
    if (auto code = code_for(candidate)) return *code;
  return "en";
}

Environment gather(std::string version, bool dev, std::optional<std::string_view> setting) {
  Environment environment;
  environment.version = std::move(version);
  environment.dev = dev;
  environment.os = kOs;
  environment.arch = kArch;
  std::ifstream file("/etc/os-release", std::ios::binary);
  const std::string release{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // The iterators read the buffer directly and leave the stream's state alone, so file still tells
  // here whether opening succeeded.
  const auto found = file ? release_version(release) : std::nullopt;
  environment.osv = found ? os_version(*found) : "0";
  environment.lang = language(setting, language_candidates(process_environment()));
  return environment;
}

}  // namespace kimbet::telemetry
