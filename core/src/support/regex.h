#pragma once
// Regular expressions over UTF-8 with Unicode-aware classes (\w, \d, \s and \b follow every
// script) and simple case folding, compiled once to machine code where the processor
// allows it. Every match runs under fixed match, depth and heap bounds, so a pattern that
// backtracks without end fails its match instead of holding a thread.
//
// A Regex is immutable and may be shared between threads; a Matcher holds the working
// memory of matching and belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kimbet::support::regex {

struct Options {
  bool caseless = false;   // letters match regardless of case (simple case folding)
  bool multiline = false;  // "^" and "$" also match after and before each line feed
  bool in_pieces = false;  // also compiled to machine code for subjects that go on (find)
};

// Whether the engine takes a line feed for the end of a line, so that "." (unless it matches
// everything) never matches one.
bool line_feed_ends_lines();

// The largest compiled form a pattern may take.
inline constexpr std::size_t kMaxCompiledBytes = 8'388'608;

// What kind of syntax error stopped a compile; Other for every remaining reason.
enum class Syntax : std::uint8_t {
  Escape,             // an unknown escape, one not allowed in a class, or a trailing "\"
  ClassUnclosed,      // a "[" never closed
  GroupUnclosed,      // a "(" never closed
  GroupUnopened,      // a ")" with no "(" before it
  RepetitionMissing,  // a repetition operator with nothing to repeat
  // The compiled form exceeds kMaxCompiledBytes. A library built with 16-bit internal links
  // refuses expressions far smaller than that itself, as Other ("regular expression is too
  // large").
  TooLarge,
  Other,
};

struct CompileError {
  Syntax syntax = Syntax::Other;
  // The engine's explanation; for TooLarge "Compiled regex exceeds size limit of 8388608
  // bytes."
  std::string text;
};

class Regex {
 public:
  // Compiles `pattern` (which may hold any bytes, NUL included). Subjects need not be valid
  // UTF-8: an ill-formed sequence never takes part in a match.
  static std::variant<Regex, CompileError> compile(std::string_view pattern,
                                                   const Options& options);

  // Number of capture groups, not counting the whole match.
  std::size_t groups() const;
  // The number of the group called `name`; none when no group has that name.
  std::optional<std::size_t> group_number(std::string_view name) const;
  // The most characters any one look-behind moves back before the position it is tried at
  // ("\b", "\B" and "\A" count one each). Nested look-behinds move back by their sum.
  std::size_t lookbehind() const;

 private:
  friend class Matcher;
  struct Code;
  explicit Regex(std::shared_ptr<const Code> code);
  std::shared_ptr<const Code> code_;
};

// A byte range of a subject.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

enum class Found : std::uint8_t {
  Match,    // the spans of the match are ready (span, group)
  NoMatch,  // no match at or after the start
  // Only with a subject that goes on: a match may start at span().start and run past the
  // subject's end, or could change once the text after it is seen
  Partial,
  Limit,  // a bound on the work of matching was reached; error_text() says which
};

class Matcher {
 public:
  explicit Matcher(const Regex& regex);
  Matcher(Matcher&&) noexcept;
  Matcher& operator=(Matcher&&) noexcept;
  ~Matcher();

  // Looks for the leftmost match starting at byte `start` or later (a character boundary
  // of `subject`); what comes before `start` still counts for anchors and look-behind.
  // With `goes_on`, the subject is a piece of a longer text: a match found is one no more
  // text could change, NoMatch means none starts in the piece (its end included), and
  // Partial is answered as soon as the search needs what lies past the end ("$", "\b" and
  // "\z" at the end always do). Without machine code compiled for pieces (Options) the
  // interpreter answers alike, only slower.
  Found find(std::string_view subject, std::size_t start, bool goes_on = false);

  // After Match: the whole match, and group `number` (none when it took no part or does
  // not exist). After Partial: the span from the match's start to the subject's end.
  Span span() const;
  std::optional<Span> group(std::size_t number) const;

  // After Limit: the engine's text for the bound reached.
  std::string error_text() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kimbet::support::regex
