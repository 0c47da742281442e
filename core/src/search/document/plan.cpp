#include "search/document/plan.h"

#include <algorithm>
#include <string>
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

bool continues(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The bytes [from, to) of a rope, shown through one buffer that a window at a time is
// copied into: the text is searched without a copy of its whole.
class RopeWindow final : public Window {
 public:
  RopeWindow(const support::Rope& text, std::size_t from, std::size_t to)
      : text_(text), from_(from), to_(to) {}

  std::size_t size() const override { return to_ - from_; }

  std::string_view show(std::size_t from, std::size_t to, std::size_t& base) override {
    // The character holding `from` starts at most three bytes before it.
    const std::size_t start = from < 3 ? 0 : from - 3;
    const std::size_t end = std::min(size(), to);
    buffer_.clear();
    text_.for_each_chunk(from_ + start, from_ + end,
                         [&](std::string_view piece) { buffer_.append(piece); });
    std::string_view view(buffer_);
    while (!view.empty() && continues(view.front())) view.remove_prefix(1);
    base = start + (buffer_.size() - view.size());
    // Short of the end, the view stops before its last character, which may be cut short.
    if (end < size()) {
      while (!view.empty() && continues(view.back())) view.remove_suffix(1);
      if (!view.empty()) view.remove_suffix(1);
    }
    return view;
  }

 private:
  const support::Rope& text_;
  const std::size_t from_;
  const std::size_t to_;
  std::string buffer_;
};

// One query compiled once, planning one text after another into one plan, under the plan's
// caps on matches and inserted text.
class Planner {
 public:
  static Result<Planner> make(std::uint64_t revision, const Query& query,
                              const std::optional<std::string>& replacement) {
    if (query.pattern.empty() || query.pattern.size() > kMostPatternBytes)
      return messages::Message("backend.searchLength");
    if (replacement && replacement->size() > kMostReplacementBytes) return range_limit();
    const std::string source = pattern(query);
    auto compiled = Regex::compile(
        source, {.caseless = !query.case_sensitive, .multiline = true, .in_pieces = true});
    if (auto* failure = std::get_if<CompileError>(&compiled)) return compile_refusal(*failure);
    Regex& regex = std::get<Regex>(compiled);
    const std::optional<Windowing> windows = windowing(source, regex);
    return Planner(revision, query, replacement, std::move(regex), windows);
  }

  // Adds the matches of `text`, whose first character is at `first`; nothing once the plan
  // is truncated.
  Status add(std::string_view text, std::uint64_t first) {
    Matches matches = in_one_piece(text);
    std::size_t counted = 0;  // bytes of `text` counted into `units`
    std::uint64_t units = first;
    return add(matches, [&](std::size_t byte) {
      units += support::utf8::utf16_length(text.substr(counted, byte - counted));
      counted = byte;
      return units;
    });
  }

  // Adds the matches of the bytes [from, to) of `text` (character boundaries), read a
  // window at a time when the expression allows it, else copied out whole.
  Status add(const support::Rope& text, std::size_t from, std::size_t to) {
    const auto units = [&](std::size_t byte) { return text.utf16_of_byte(from + byte); };
    if (windowing_) {
      RopeWindow window(text, from, to);
      Matches matches = windowed(matcher_, window, *windowing_, query_.whole_word);
      return add(matches, units);
    }
    std::string stretch;
    stretch.reserve(to - from);
    text.for_each_chunk(from, to, [&](std::string_view piece) { stretch.append(piece); });
    Matches matches = in_one_piece(stretch);
    return add(matches, units);
  }

  Plan finish() && { return std::move(plan_); }

 private:
  Matches in_one_piece(std::string_view text) {
    std::optional<Matches> ordinary = captures(matcher_, text, query_.whole_word);
    return ordinary ? std::move(*ordinary) : words(matcher_, text, nullptr);
  }

  // Adds what `matches` yields, `units(byte)` giving the document offset of a byte offset
  // of the text searched (asked for offsets that never go back).
  template <class Units>
  Status add(Matches& matches, const Units& units) {
    if (plan_.truncated) return {};
    for (Matches::Next next; (next = matches.next()) != Matches::Next::End;) {
      if (next != Matches::Next::Match) return invalid_regex(matches.error_text());
      if (plan_.matches.size() == kMostMatches) {
        plan_.truncated = true;
        return {};
      }
      const auto [start, end] = matches.span();
      const std::uint64_t from = units(start);
      const std::uint64_t to = units(end);
      if (replacement_) KIMBET_TRY(change(matches.subject(), from, to));
      plan_.matches.push_back(Match{from, to});
    }
    return {};
  }

  Planner(std::uint64_t revision, const Query& query, const std::optional<std::string>& replacement,
          Regex regex, std::optional<Windowing> windowing)
      : query_(query),
        replacement_(replacement),
        regex_(std::move(regex)),
        matcher_(regex_),
        windowing_(windowing) {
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
  const std::optional<Windowing> windowing_;  // none when the text is copied out whole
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
  Planner planner = KIMBET_TRY(Planner::make(revision, query, replacement));
  KIMBET_TRY(planner.add(text, text.byte_of_char(text.char_of_utf16(from)),
                         text.byte_of_char(text.char_of_utf16(to))));
  return std::move(planner).finish();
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
