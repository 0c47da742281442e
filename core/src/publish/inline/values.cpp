/*
 * Resolves var() references in style values by recursion and supplies the parenthesis matching and
 * the compiled patterns for work on style text. A value that cannot be resolved completely yields
 * nothing at all, never a partly substituted string.
 */
#include "publish/inline/values.h"

#include <variant>

#include "support/fatal.h"
#include "support/unicode.h"

namespace kimbet::publish::inline_ {
namespace {

// Depths 0 to 8 are resolved; this also ends a property that refers to itself.
constexpr std::size_t kDeepest = 9;
// Nine levels of ten references each would otherwise make a value of 10^9 copies.
constexpr std::size_t kLongest = 1 << 20;
constexpr std::string_view kVar = "var(";

}  // namespace

// `from` is the position just after the opening parenthesis, hence the starting depth of 1:
// "var(--a, f(b))" from 4 gives 13. Parentheses in quotes or after a backslash do not count.
std::size_t closing(std::string_view text, std::size_t from) {
  std::size_t depth = 1;
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

support::regex::Regex compiled(std::string_view pattern) {
  auto regex = support::regex::Regex::compile(pattern, {});
  if (auto* failure = std::get_if<support::regex::CompileError>(&regex)) {
    support::fatal("the publishing patterns compile", failure->text);
  }
  return std::get<support::regex::Regex>(std::move(regex));
}

std::optional<std::string> resolve_vars(std::string_view value, const Vars& vars,
                                        std::size_t depth) {
  if (depth >= kDeepest) return std::nullopt;
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = value.find(kVar, at);
    if (start == std::string_view::npos) {
      out.append(value.substr(at));
      return out;
    }
    out.append(value.substr(at, start - at));
    const std::size_t inside = start + kVar.size();
    const std::size_t end = closing(value, inside);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view reference = value.substr(inside, end - inside);
    const std::size_t comma = reference.find(',');
    const std::string_view name = support::unicode::trim(reference.substr(0, comma));
    std::optional<std::string> resolved;
    // The fallback serves only unknown names; a known property that fails to resolve fails the
    // whole value.
    if (const auto known = vars.find(name); known != vars.end()) {
      resolved = resolve_vars(known->second, vars, depth + 1);
    } else if (comma != std::string_view::npos) {
      resolved = resolve_vars(support::unicode::trim(reference.substr(comma + 1)), vars, depth + 1);
    }
    // Checked before appending, so the output at each level stays within the limit.
    if (!resolved || out.size() + resolved->size() > kLongest) return std::nullopt;
    out += *resolved;
    at = end + 1;
  }
}

const support::regex::Regex& TAG_PATTERN() {
  static const support::regex::Regex pattern = compiled("<[^>]*>");
  return pattern;
}

// The groups are the character before, the number and the unit: "0 1.5rem" gives a space, "1.5"
// and "rem".
const support::regex::Regex& REM_PATTERN() {
  static const support::regex::Regex pattern = compiled(R"((^|[\s,(/])(-?\d*\.?\d+)(rem|em)\b)");
  return pattern;
}

}  // namespace kimbet::publish::inline_
