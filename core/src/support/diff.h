#pragma once
// The text-difference engine: Myers' O(ND) difference of two token sequences, in linear
// space (middle snakes, divide and conquer), bounded by a deadline. Tokens are numbers and
// are equal when the numbers are; `characters` and `Interner` turn texts into tokens.
//
// Whatever the engine has not finished by the deadline is answered as one replaced (or
// deleted, or inserted) stretch, so the answer is always a correct difference, only coarser
// than the smallest one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kimbet::support::diff {

using Clock = std::chrono::steady_clock;

enum class Kind { Equal, Delete, Insert, Replace };

// One run of the difference: old tokens [old_from, old_to) against new tokens
// [new_from, new_to). Equal runs have the same length on both sides, Delete runs an empty
// new side, Insert runs an empty old side, Replace runs neither side empty.
struct Run {
  Kind kind = Kind::Equal;
  std::size_t old_from = 0;
  std::size_t old_to = 0;
  std::size_t new_from = 0;
  std::size_t new_to = 0;

  bool operator==(const Run&) const = default;
};

// The runs that turn `old_tokens` into `new_tokens`, in order, covering both sequences
// without gaps. Two non-equal runs never follow each other (a deletion next to an insertion
// is one Replace run). Two empty sequences give no runs. Never fails.
std::vector<Run> runs(std::span<const std::uint32_t> old_tokens,
                      std::span<const std::uint32_t> new_tokens, Clock::time_point deadline);

// One token per character of UTF-8 text: a token begins at the first byte and at every byte
// that is not a continuation byte (10xxxxxx), and takes the continuation bytes after it.
// For well-formed text that is one token per Unicode scalar value, equal exactly when the
// characters are; ill-formed bytes still give tokens (runs of more than three continuation
// bytes are told apart by their last bytes only).
std::vector<std::uint32_t> characters(std::string_view text);

// Gives every distinct text its own token, for differences of lines or blocks. The texts
// are kept as views: they must outlive the interner.
class Interner {
 public:
  std::uint32_t token(std::string_view text);

 private:
  std::unordered_map<std::string_view, std::uint32_t> tokens_;
};

}  // namespace kimbet::support::diff
