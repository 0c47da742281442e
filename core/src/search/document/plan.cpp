#include "search/document/plan.h"

#include <utility>
#include <variant>

#include "search/pattern.h"
#include "search/replacement.h"
#include "support/regex.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::search::document {
namespace {

using support::regex::CompileError;
using support::regex::Matcher;
using support::regex::Regex;
using support::regex::Syntax;

constexpr std::size_t kMostPatternBytes = 4096;
constexpr std::size_t kMostMatches = 2000;
constexpr std::size_t kMostSegments = 10'000;
constexpr std::size_t kMostSegmentBytes = 4'194'304;
constexpr std::size_t kMostReplacementBytes = 1'048'576;
constexpr std::size_t kMostInsertedBytes = 4'194'304;

error::Error range_limit() {
  return messages::Message("backend.searchRangeLimit");
}

// The engine's explanation as the writer is shown it: its last line, without a leading
// "error: ", trimmed.
std::string explanation(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (const std::size_t line = text.rfind('\n'); line != std::string_view::npos)
    text.remove_prefix(line + 1);
  if (text.starts_with("error: ")) text.remove_prefix(7);
  return std::string(support::unicode::trim(text));
}

error::Error invalid_regex(std::string_view text) {
  return messages::Message("backend.regexInvalid")
      .details(error::Error::invalid(explanation(text)));
}

error::Error compile_refusal(const CompileError& failure) {
  switch (failure.syntax) {
    case Syntax::Escape:
      return messages::Message("backend.regexEscape");
    case Syntax::ClassUnclosed:
      return messages::Message("backend.regexClassUnclosed");
    case Syntax::GroupUnclosed:
      return messages::Message("backend.regexGroupUnclosed");
    case Syntax::GroupUnopened:
      return messages::Message("backend.regexGroupUnopened");
    case Syntax::RepetitionMissing:
      return messages::Message("backend.regexRepetitionMissing");
    case Syntax::TooLarge:
    case Syntax::Other:
      break;
  }
  return invalid_regex(failure.text);
}

// One query compiled once, planning one text after another into one plan, under the plan's
// caps on matches and inserted text.
class Planner {
 public:
  static Result<Planner> make(std::uint64_t revision, const Query& query,
                              const std::optional<std::string>& replacement) {
    if (query.pattern.empty() || query.pattern.size() > kMostPatternBytes)
      return messages::Message("backend.searchLength");
    if (replacement && replacement->size() > kMostReplacementBytes) return range_limit();
    auto compiled =
        Regex::compile(pattern(query), {.caseless = !query.case_sensitive, .multiline = true});
    if (auto* failure = std::get_if<CompileError>(&compiled)) return compile_refusal(*failure);
    return Planner(revision, query, replacement, std::get<Regex>(std::move(compiled)));
  }

  // Adds the matches of `text`, whose first character is at `first`; nothing once the plan
  // is truncated.
  Status add(std::string_view text, std::uint64_t first) {
    if (plan_.truncated) return {};
    std::optional<Matches> ordinary = captures(matcher_, text, query_.whole_word);
    Matches matches = ordinary ? std::move(*ordinary) : words(matcher_, text, nullptr);
    std::size_t counted = 0;  // bytes of `text` counted into `units`
    std::uint64_t units = first;
    for (Matches::Next next; (next = matches.next()) != Matches::Next::End;) {
      if (next != Matches::Next::Match) return invalid_regex(matches.error_text());
      if (plan_.matches.size() == kMostMatches) {
        plan_.truncated = true;
        return {};
      }
      const auto [start, end] = matcher_.span();
      units += support::utf8::utf16_length(text.substr(counted, start - counted));
      const std::uint64_t from = units;
      units += support::utf8::utf16_length(text.substr(start, end - start));
      counted = end;
      if (replacement_) KIMBET_TRY(change(text, from, units));
      plan_.matches.push_back(Match{from, units});
    }
    return {};
  }

  Plan finish() && { return std::move(plan_); }

 private:
  Planner(std::uint64_t revision, const Query& query, const std::optional<std::string>& replacement,
          Regex regex)
      : query_(query), replacement_(replacement), regex_(std::move(regex)), matcher_(regex_) {
    plan_.revision = revision;
  }

  Status change(std::string_view text, std::uint64_t from, std::uint64_t to) {
    std::string insert;
    if (query_.regex)
      expand(regex_, matcher_, text, *replacement_, insert);
    else
      insert = *replacement_;
    inserted_ += insert.size();
    if (inserted_ > kMostInsertedBytes)
      return messages::Message("backend.limit")
          .value("subject", "Markdown")
          .value("limit", "4 MiB");
    plan_.changes.push_back(edits::Change{from, to, std::move(insert)});
    return {};
  }

  const Query& query_;
  const std::optional<std::string>& replacement_;
  Regex regex_;
  Matcher matcher_;
  Plan plan_;
  std::size_t inserted_ = 0;
};

}  // namespace

Result<Plan> plan_text(std::string_view text, std::uint64_t first, std::uint64_t revision,
                       const Query& query, const std::optional<std::string>& replacement) {
  Planner planner = KIMBET_TRY(Planner::make(revision, query, replacement));
  KIMBET_TRY(planner.add(text, first));
  return std::move(planner).finish();
}

Result<Plan> plan(const support::Rope& text, std::uint64_t revision, const Query& query,
                  std::uint64_t from, std::uint64_t to,
                  const std::optional<std::string>& replacement) {
  if (query.pattern.empty() || query.pattern.size() > kMostPatternBytes)
    return messages::Message("backend.searchLength");
  if (to < from || to > text.utf16())
    return messages::Message("backend.invalid").label("subject", "backend.editRange");
  const std::size_t first = text.char_of_utf16(from);
  const std::string stretch = text.slice(first, text.char_of_utf16(to));
  return plan_text(stretch, text.utf16_of_char(first), revision, query, replacement);
}

Result<Plan> plan_segments(std::uint64_t revision, const std::vector<TextSegment>& segments,
                           const Query& query, const std::optional<std::string>& replacement) {
  if (segments.size() > kMostSegments) return range_limit();
  std::size_t bytes = 0;
  for (const TextSegment& segment : segments) bytes += segment.text.size();
  if (bytes > kMostSegmentBytes) return range_limit();
  if (replacement && replacement->size() > kMostReplacementBytes) return range_limit();
  Planner planner = KIMBET_TRY(Planner::make(revision, query, replacement));
  for (const TextSegment& segment : segments) KIMBET_TRY(planner.add(segment.text, segment.from));
  return std::move(planner).finish();
}

}  // namespace kimbet::search::document
