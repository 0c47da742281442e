/*
 * Turns link labels into match keys and keeps those keys in a hash table that maps them to
 * definition indexes. Both claim and find normalise the label into the shared key_ buffer, hash it
 * and let slot_of probe the slots. Slots store an offset into keys_ rather than a pointer, which
 * stays right when that string moves. A slot is in use while its generation equals the table's, so
 * clear frees the old ones by changing one number.
 */
#include "markdown/labels.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "markdown/scanners.h"

namespace kimbet::markdown::detail {

namespace {

// Full Unicode case folding of UTF-8 text in place, so that "ẞ" and "SS" name the same
// label. The text is kept as it is if folding fails.
void fold_case(std::string& text) {
  // Kept by the thread: labels with letters beyond ASCII tend to come many to a document.
  thread_local std::u16string wide, folded;
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  const auto bytes = static_cast<int32_t>(text.size());
  // With no target this call just measures: it sets units and leaves an overflow status, which
  // must be reset because ICU functions return at once when handed a failure.
  u_strFromUTF8WithSub(nullptr, 0, &units, text.data(), bytes, 0xFFFD, nullptr, &status);
  wide.resize(static_cast<std::size_t>(units));
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(wide.data(), units, nullptr, text.data(), bytes, 0xFFFD, nullptr, &status);
  // A code unit folds to at most three.
  folded.resize(wide.size() * 3 + 1);
  status = U_ZERO_ERROR;
  const int32_t folded_units = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()),
                                             wide.data(), units, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return;
  std::string out(static_cast<std::size_t>(folded_units) * 3 + 1, '\0');
  int32_t written = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, folded.data(),
                     folded_units, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return;
  out.resize(static_cast<std::size_t>(written));
  text.swap(out);
}

std::uint32_t hash_of(std::string_view key) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>()(key));
}

}  // namespace

void normalize_label(std::string_view label, std::string& out) {
  out.clear();
  bool ascii = true;
  bool pending_space = false;
  for (char c : label) {
    if (scan::is_ascii_whitespace(c)) {
      // White space at the front finds out empty and sets nothing; at the end the pending space is
      // dropped. So " Foo  Bar " gives "foo bar".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII letters fold to their lower case, here or in fold_case alike.
    out.push_back(scan::ascii_lower(c));
  }
  if (!ascii) fold_case(out);
}

bool blank_label(std::string_view label) {
  return std::all_of(label.begin(), label.end(), scan::is_ascii_whitespace);
}

bool DefinitionIndex::claim(std::string_view label, std::uint32_t definition) {
  normalize_label(label, key_);
  if (key_.empty()) return false;
  // Growing comes before the probe, which needs a free slot to stop at and returns a reference
  // that growing would leave dangling. With 16 slots the ninth label grows the table, as 2 * 9
  // exceeds 16.
  if (2 * (count_ + 1) > slots_.size()) grow();
  const std::uint32_t hash = hash_of(key_);
  Slot& slot = slot_of(key_, hash);
  if (slot.generation == generation_) return false;
  slot = Slot{keys_.size(), static_cast<std::uint32_t>(key_.size()), definition, generation_, hash};
  keys_ += key_;
  ++count_;
  return true;
}

std::optional<std::uint32_t> DefinitionIndex::find(std::string_view label) {
  // This also covers a table without slots, where the mask in slot_of would wrap.
  if (count_ == 0) return std::nullopt;
  normalize_label(label, key_);
  if (key_.empty()) return std::nullopt;
  const Slot& slot = slot_of(key_, hash_of(key_));
  if (slot.generation != generation_) return std::nullopt;
  return slot.definition;
}

void DefinitionIndex::clear() {
  // Zero marks default slots, so when the counter wraps round to it the slots are wiped and
  // counting restarts at 1.
  if (count_ > 0 && ++generation_ == 0) {
    std::fill(slots_.begin(), slots_.end(), Slot());
    generation_ = 1;
  }
  count_ = 0;
  keys_.clear();
}

std::size_t DefinitionIndex::capacity() const {
  return slots_.capacity() * sizeof(Slot) + keys_.capacity() + key_.capacity();
}

DefinitionIndex::Slot& DefinitionIndex::slot_of(std::string_view key, std::uint32_t hash) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.generation != generation_) return slot;
    if (slot.hash == hash && slot.length == key.size() &&
        std::memcmp(keys_.data() + slot.key, key.data(), key.size()) == 0) {
      return slot;
    }
  }
}

void DefinitionIndex::grow() {
  // Slots move with their key offset and hash, so keys_ stays untouched; those of older
  // generations are dropped.
  std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.generation != generation_) continue;
    slot_of(std::string_view(keys_.data() + slot.key, slot.length), slot.hash) = slot;
  }
}

}  // namespace kimbet::markdown::detail
