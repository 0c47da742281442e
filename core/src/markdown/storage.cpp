/*
 * Keeps what a parse hands out: a list of events in chunks, and the bytes that their texts point
 * into. A piece of the source is answered as a view of it where possible, and copied into the
 * arena when a U+0000 in it has to be replaced.
 */
#include "markdown/storage.h"

#include <cstring>
#include <string>
#include <utility>

#include "markdown/event_list.h"

namespace kimbet::markdown {

EventList::EventList(EventList&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      size_(std::exchange(other.size_, 0)),
      arena_(std::move(other.arena_)) {
  other.chunks_.clear();
}

EventList& EventList::operator=(EventList&& other) noexcept {
  if (this != &other) {
    chunks_ = std::move(other.chunks_);
    // Move assignment leaves the other vector's content unspecified, so it is emptied to agree
    // with its size of 0.
    other.chunks_.clear();
    size_ = std::exchange(other.size_, 0);
    arena_ = std::move(other.arena_);
  }
  return *this;
}

// Adds a chunk instead of enlarging one, so events already stored keep their addresses.
void EventList::grow() {
  chunks_.push_back(arena_.make_array<Event>(kChunk));
}

namespace detail {

Storage::Storage(std::string_view text, bool copy) : source(text) {
  if (copy) {
    owned = std::make_unique_for_overwrite<char[]>(text.size() + 1);
    // An empty view may hold a null pointer, which `memcpy` does not accept even for zero bytes.
    if (!text.empty()) std::memcpy(owned.get(), text.data(), text.size());
    owned[text.size()] = '\0';
    source = std::string_view(owned.get(), text.size());
  }
  source_has_nul = !source.empty() && std::memchr(source.data(), 0, source.size()) != nullptr;
}

std::string_view Storage::copy(std::string_view bytes) {
  if (!source_has_nul || bytes.find('\0') == std::string_view::npos) return arena.copy(bytes);
  std::string fixed;
  // A replaced U+0000 grows from one byte to three, so the 8 spare bytes cover four of them.
  fixed.reserve(bytes.size() + 8);
  for (char c : bytes) {
    if (c == '\0') {
      fixed += "\xEF\xBF\xBD";
    } else {
      fixed.push_back(c);
    }
  }
  return arena.copy(fixed);
}

std::string_view Storage::source_view(std::size_t begin, std::size_t length) {
  std::string_view view(source.data() + begin, length);
  if (!source_has_nul || view.find('\0') == std::string_view::npos) return view;
  return copy(view);
}

}  // namespace detail
}  // namespace kimbet::markdown
