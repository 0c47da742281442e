#include "markdown/storage.h"

#include <cstring>
#include <string>
#include <vector>

#include "markdown/event_list.h"

namespace kimbet::markdown {

namespace {

// Memory that parses of one thread pass on to each other: fresh pages are slow to come by
// on some systems, and a document is often parsed again and again.
template <class T>
class Spares {
 public:
  explicit Spares(std::size_t limit) : limit_(limit) {}
  std::unique_ptr<T[]> take() {
    if (spares_.empty()) return nullptr;
    std::unique_ptr<T[]> out = std::move(spares_.back());
    spares_.pop_back();
    return out;
  }
  void give(std::unique_ptr<T[]> block) {
    if (spares_.size() < limit_) spares_.push_back(std::move(block));
  }

 private:
  std::size_t limit_;
  std::vector<std::unique_ptr<T[]>> spares_;
};

// Per thread; requests parse on many pool threads, so the store stays small.
constexpr std::size_t kSpareBytes = 4 << 20;

Spares<Event>& event_spares() {
  thread_local Spares<Event> spares(kSpareBytes / (EventList::kChunk * sizeof(Event)));
  return spares;
}

}  // namespace

EventList::Chunk EventList::new_chunk() {
  if (Chunk spare = event_spares().take()) return spare;
  return std::make_unique<Event[]>(kChunk);
}

EventList::~EventList() {
  for (Chunk& chunk : chunks_) event_spares().give(std::move(chunk));
}

namespace detail {

namespace {

Spares<char>& arena_spares() {
  // Decoded texts are few beside events; a smaller store does.
  thread_local Spares<char> spares((2 << 20) / Arena::kBlock);
  return spares;
}

}  // namespace

Arena::~Arena() {
  for (auto& [block, size] : blocks_) {
    if (size == kBlock) arena_spares().give(std::move(block));
  }
}

char* Arena::allocate(std::size_t n) {
  if (n > kBlock / 4) {
    blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(n), n);
    return blocks_.back().first.get();
  }
  if (n > left_) {
    std::unique_ptr<char[]> block = arena_spares().take();
    if (!block) block = std::make_unique_for_overwrite<char[]>(kBlock);
    next_ = block.get();
    left_ = kBlock;
    blocks_.emplace_back(std::move(block), kBlock);
  }
  char* out = next_;
  next_ += n;
  left_ -= n;
  return out;
}

std::string_view Arena::copy(std::string_view text) {
  if (text.empty()) return {};
  char* out = allocate(text.size());
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

Storage::Storage(std::string_view text)
    : source(std::make_unique_for_overwrite<char[]>(text.size() + 1)), source_size(text.size()) {
  if (!text.empty()) std::memcpy(source.get(), text.data(), text.size());
  source[text.size()] = '\0';
  source_has_nul = std::memchr(source.get(), 0, text.size()) != nullptr;
}

std::string_view Storage::copy(std::string_view bytes) {
  if (!source_has_nul || bytes.find('\0') == std::string_view::npos) return arena.copy(bytes);
  std::string fixed;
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
  std::string_view view(source.get() + begin, length);
  if (!source_has_nul || view.find('\0') == std::string_view::npos) return view;
  return copy(view);
}

}  // namespace detail
}  // namespace kimbet::markdown
