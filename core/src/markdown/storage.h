#pragma once
// Internal to the parser: the memory that the views of a Parsed value point into.

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "markdown/syntax.h"

namespace kimbet::markdown::detail {

// Bump allocation of texts that never move once written.
class Arena {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // A stable copy of the text.
  std::string_view copy(std::string_view text);
  // A stable buffer of n bytes to fill in.
  char* allocate(std::size_t n);

 private:
  std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> blocks_;  // block and size
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

struct Storage {
  // Copies the source.
  explicit Storage(std::string_view text);

  std::unique_ptr<char[]> source;
  std::size_t source_size = 0;
  bool source_has_nul = false;
  Arena arena;
  std::deque<TagExtra> extras;
  // Filled while blocks are read, before any event points into them.
  std::vector<std::string_view> classes;
  std::vector<Attribute> attributes;
  std::vector<Alignment> alignments;

  std::string_view source_text() const { return {source.get(), source_size}; }
  // A stable view of source[begin, begin + length); U+0000 becomes U+FFFD (in a copy), as
  // CommonMark asks.
  std::string_view source_view(std::size_t begin, std::size_t length);
  // A stable copy of the bytes with U+0000 replaced likewise.
  std::string_view copy(std::string_view bytes);
};

}  // namespace kimbet::markdown::detail
