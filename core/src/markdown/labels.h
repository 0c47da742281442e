#pragma once
// Internal to the parser: link reference labels and the table of the definitions that
// they name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kimbet::markdown::detail {

// Replaces `out` with the key under which a link label is matched: white space runs
// collapsed to one space, trimmed, Unicode case folded. Empty when the label holds no
// other character.
void normalize_label(std::string_view label, std::string& out);

// Whether the label holds white space alone, and so can name no definition.
bool blank_label(std::string_view label);

// The link reference definitions of one parse by normalised label. Open addressing over
// one array of slots, the keys' bytes in one buffer: a definition costs no allocation of
// its own, and a table kept by the thread between parses (clear() keeps its room) touches
// no fresh memory for inputs like its recent ones.
class DefinitionIndex {
 public:
  // Gives `definition` the label unless an earlier definition holds it (the first one
  // wins); answers whether it did. A blank label is never claimed.
  bool claim(std::string_view label, std::uint32_t definition);
  // The definition that holds the label.
  std::optional<std::uint32_t> find(std::string_view label);

  bool empty() const { return count_ == 0; }
  // Forgets every label, keeping the room.
  void clear();
  // Bytes held.
  std::size_t capacity() const;

 private:
  struct Slot {
    std::size_t key = 0;  // offset in keys_
    std::uint32_t length = 0;
    std::uint32_t definition = 0;
    std::uint32_t generation = 0;  // in use when it is the table's own
    std::uint32_t hash = 0;        // of the key, cut to its low half
  };

  // The slot of the key: its own, or the free one where it would go.
  Slot& slot_of(std::string_view key, std::uint32_t hash);
  void grow();

  std::vector<Slot> slots_;  // a power of two, at most half of them used
  std::size_t count_ = 0;
  // Advanced by clear(), which so frees every slot without touching one.
  std::uint32_t generation_ = 1;
  std::string keys_;
  std::string key_;  // the label being normalised
};

}  // namespace kimbet::markdown::detail
