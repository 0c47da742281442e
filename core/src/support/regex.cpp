/*
 * Wraps PCRE2 for compiling patterns and searching byte strings. Compiling yields a block held by
 * shared pointer, refused if too large and only then given machine code; a matcher shares that
 * block and adds match data, limits and a stack of its own. Each find overwrites the match data
 * and the last return code, so span, group and error_text answer for the latest find and must be
 * read before the next one.
 */
#include "support/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

#include <fmt/format.h>

namespace kimbet::support::regex {
namespace {

// Bounds on one match: steps of backtracking, nesting of backtracking (interpreter only),
// the interpreter's heap in KiB and the machine code's stack. All far above what a search
// over a line of text needs, low enough that a runaway pattern gives up within a second.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKib = 65'536;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;

std::string message_of(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  // Negative when PCRE2 does not know the code or the text outgrows the buffer; the bare number
  // then serves as the message.
  if (length < 0) return fmt::format("regular expression error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

Syntax syntax_of(int code) {
  switch (code) {
    case PCRE2_ERROR_END_BACKSLASH:
    case PCRE2_ERROR_END_BACKSLASH_C:
    case PCRE2_ERROR_UNKNOWN_ESCAPE:
    case PCRE2_ERROR_ESCAPE_INVALID_IN_CLASS:
      return Syntax::Escape;
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
      return Syntax::ClassUnclosed;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
      return Syntax::GroupUnclosed;
    case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
      return Syntax::GroupUnopened;
    case PCRE2_ERROR_QUANTIFIER_INVALID:
      return Syntax::RepetitionMissing;
    default:
      return Syntax::Other;
  }
}

}  // namespace

bool line_feed_ends_lines() {
  std::uint32_t newline = 0;
  // Patterns are compiled without a compile context, so they start from the library's built-in
  // newline convention, which is the one asked for here.
  pcre2_config(PCRE2_CONFIG_NEWLINE, &newline);
  return newline == PCRE2_NEWLINE_LF || newline == PCRE2_NEWLINE_ANYCRLF ||
         newline == PCRE2_NEWLINE_ANY;
}

struct Regex::Code {
  explicit Code(pcre2_code* compiled) : code(compiled) {}
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;
  ~Code() { pcre2_code_free(code); }
  pcre2_code* code;
};

Regex::Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}

std::variant<Regex, CompileError> Regex::compile(std::string_view pattern, const Options& options) {
  // Ill-formed UTF-8 is tolerated in subjects only: a pattern that is not valid UTF-8 fails to
  // compile, as Syntax::Other.
  std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (options.caseless) flags |= PCRE2_CASELESS;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       flags, &code, &offset, nullptr);
  if (!compiled) return CompileError{syntax_of(code), message_of(code)};
  // From here on every return frees the block, the size refusal included. The machine code is
  // written into the same block, so it has to be made before the Regex is handed out and shared
  // between threads.
  auto owned = std::make_shared<const Code>(compiled);
  std::size_t size = 0;
  pcre2_pattern_info(compiled, PCRE2_INFO_SIZE, &size);
  if (size > kMaxCompiledBytes)
    return CompileError{
        Syntax::TooLarge,
        fmt::format("Compiled regex exceeds size limit of {} bytes.", kMaxCompiledBytes)};
  // Without machine code (an unsupported processor, no executable memory) the interpreter
  // matches alike, only slower.
  pcre2_jit_compile(compiled,
                    PCRE2_JIT_COMPLETE | (options.in_pieces ? PCRE2_JIT_PARTIAL_HARD : 0u));
  return Regex(std::move(owned));
}

std::size_t Regex::groups() const {
  std::uint32_t count = 0;
  pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &count);
  return count;
}

std::size_t Regex::lookbehind() const {
  std::uint32_t most = 0;
  pcre2_pattern_info(code_->code, PCRE2_INFO_MAXLOOKBEHIND, &most);
  return most;
}

std::optional<std::size_t> Regex::group_number(std::string_view name) const {
  // PCRE2 wants a name ending in NUL, which a string_view does not promise.
  const std::string terminated(name);
  const int number = pcre2_substring_number_from_name(
      code_->code, reinterpret_cast<PCRE2_SPTR>(terminated.c_str()));
  // Negative also when several groups share the name, which a pattern can allow with "(?J)"; no
  // single number would be right then.
  if (number < 0) return std::nullopt;
  return static_cast<std::size_t>(number);
}

struct Matcher::State {
  // The members are initialized in the order they are declared, so `code` must stay ahead of
  // `data`, whose size is taken from the pattern's groups.
  explicit State(std::shared_ptr<const Regex::Code> regex)
      : code(std::move(regex)),
        data(pcre2_match_data_create_from_pattern(code->code, nullptr)),
        context(pcre2_match_context_create(nullptr)),
        stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, kHeapLimitKib);
    // With a null callback PCRE2 takes the last argument as the stack itself. It serves one match
    // at a time, one reason a Matcher belongs to a single thread.
    pcre2_jit_stack_assign(context, nullptr, stack);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }

  std::shared_ptr<const Regex::Code> code;
  pcre2_match_data* data;
  pcre2_match_context* context;
  pcre2_jit_stack* stack;
  int last = 0;  // the last match's return code
};

Matcher::Matcher(const Regex& regex) : state_(std::make_unique<State>(regex.code_)) {}
Matcher::Matcher(Matcher&&) noexcept = default;
Matcher& Matcher::operator=(Matcher&&) noexcept = default;
Matcher::~Matcher() = default;

Found Matcher::find(std::string_view subject, std::size_t start, bool goes_on) {
  State& state = *state_;
  state.last =
      pcre2_match(state.code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                  start, goes_on ? PCRE2_PARTIAL_HARD : 0u, state.data, state.context);
  // A match returns one more than its highest group that took part; 0 would mean too few pairs,
  // which match data made from the pattern rules out.
  if (state.last >= 0) return Found::Match;
  if (state.last == PCRE2_ERROR_NOMATCH) return Found::NoMatch;
  if (state.last == PCRE2_ERROR_PARTIAL) return Found::Partial;
  // Every other negative code lands here, not only the bounds; error_text tells them apart.
  return Found::Limit;
}

Span Matcher::span() const {
  const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(state_->data);
  return Span{pairs[0], pairs[1]};
}

std::optional<Span> Matcher::group(std::size_t number) const {
  // The count includes pair 0, the whole match. For "(a)|(b)" it is 3: on the subject "b", group 1
  // is unset, group 2 is bytes 0 to 1 and group 3 does not exist.
  if (number >= pcre2_get_ovector_count(state_->data)) return std::nullopt;
  const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(state_->data);
  if (pairs[2 * number] == PCRE2_UNSET) return std::nullopt;
  return Span{pairs[2 * number], pairs[2 * number + 1]};
}

std::string Matcher::error_text() const {
  return message_of(state_->last);
}

}  // namespace kimbet::support::regex
