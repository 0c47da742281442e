/*
 * Serves small requests by moving a pointer through fixed-size chunks and recycles those chunks
 * through a pool owned by the thread. allocate tries the pool before the heap; reset reports what
 * the arena held, which sets the pool's bound, and then offers the chunks back. The pool needs no
 * lock because it is thread-local, and chunks go to the pool of the thread that runs reset,
 * whichever thread allocated them.
 */
#include "support/arena.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace kimbet::support {

namespace {

// Under AddressSanitizer a spare chunk is unreadable until an arena takes it again, so a
// view kept past its arena's reset is reported where it is read.
void set_readable(std::byte* chunk, bool readable) {
#if defined(__SANITIZE_ADDRESS__)
  if (readable) {
    ASAN_UNPOISON_MEMORY_REGION(chunk, Arena::kChunk);
  } else {
    ASAN_POISON_MEMORY_REGION(chunk, Arena::kChunk);
  }
#else
  (void)chunk, (void)readable;
#endif
}

// The chunks that arenas of this thread gave back, for its later arenas.
class Spares {
 public:
  ~Spares() {
    for (std::byte* chunk : chunks_) drop(chunk);
  }

  std::unique_ptr<std::byte[]> take() {
    if (chunks_.empty()) return nullptr;
    std::unique_ptr<std::byte[]> out(chunks_.back());
    chunks_.pop_back();
    set_readable(out.get(), true);
    return out;
  }

  // Keeps the chunk unless the spares already hold their bound.
  void give(std::unique_ptr<std::byte[]> chunk) {
    // Returning here frees the chunk, since the parameter owns it. A bound of 200,000 bytes keeps
    // three chunks (196,608) and lets a fourth go.
    if ((chunks_.size() + 1) * Arena::kChunk > bound_) return;
    set_readable(chunk.get(), false);
    chunks_.push_back(chunk.release());
  }

  // Records what one arena held, and frees the spares above the new bound.
  void note(std::size_t held) {
    retention_.note(held);
    bound_ = retention_.bound(Arena::kMostSpares);
    while (!chunks_.empty() && chunks_.size() * Arena::kChunk > bound_) {
      drop(chunks_.back());
      chunks_.pop_back();
    }
  }

  std::size_t bytes() const { return chunks_.size() * Arena::kChunk; }

 private:
  static void drop(std::byte* chunk) {
    // Made readable again first, so the heap does not get back memory that still carries the
    // pool's poisoning.
    set_readable(chunk, true);
    delete[] chunk;
  }

  std::vector<std::byte*> chunks_;
  Retention retention_;
  std::size_t bound_ = 0;
};

Spares& spares() {
  thread_local Spares spares;
  return spares;
}

}  // namespace

void Retention::note(std::size_t bytes) {
  recent_[next_] = bytes;
  next_ = (next_ + 1) % kWindow;
}

std::size_t Retention::bound(std::size_t ceiling) const {
  // Slots not yet filled are zero and so cannot raise the maximum.
  return std::min(ceiling, *std::max_element(recent_.begin(), recent_.end()));
}

Arena::Arena(Arena&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      left_(std::exchange(other.left_, 0)),
      held_(std::exchange(other.held_, 0)) {
  other.blocks_.clear();
}

Arena& Arena::operator=(Arena&& other) noexcept {
  if (this != &other) {
    reset();
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    next_ = std::exchange(other.next_, nullptr);
    left_ = std::exchange(other.left_, 0);
    held_ = std::exchange(other.held_, 0);
  }
  return *this;
}

Arena::~Arena() {
  reset();
}

void* Arena::allocate(std::size_t bytes, std::size_t align) {
  // A large block leaves next_ and left_ alone, so the current chunk goes on being filled
  // afterwards.
  if (bytes > kChunk) {
    blocks_.push_back(Block{std::make_unique_for_overwrite<std::byte[]>(bytes), bytes});
    held_ += bytes;
    return blocks_.back().memory.get();
  }
  // Bytes needed to reach the next aligned address: one ending in 5 with align 8 skips 3, an
  // aligned one skips 0.
  const std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
  if (next_ == nullptr || skip + bytes > left_) {
    // A recycled chunk still holds old bytes and a new one is uninitialized, so callers must not
    // expect zeros.
    std::unique_ptr<std::byte[]> chunk = spares().take();
    if (!chunk) chunk = std::make_unique_for_overwrite<std::byte[]>(kChunk);
    next_ = chunk.get();
    left_ = kChunk;
    held_ += kChunk;
    blocks_.push_back(Block{std::move(chunk), kChunk});
    // Recurses once at most: a fresh chunk starts aligned and bytes is no larger than kChunk.
    return allocate(bytes, align);
  }
  std::byte* out = next_ + skip;
  next_ = out + bytes;
  left_ -= skip + bytes;
  return out;
}

std::string_view Arena::copy(std::string_view text) {
  if (text.empty()) return {};
  char* out = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

void Arena::reset() {
  // An arena that held nothing records no use, so it does not push a real one out of the retention
  // window.
  if (blocks_.empty()) return;
  Spares& mine = spares();
  // Must come before the gives: on a thread's first reset the bound is still 0, and every chunk
  // would be freed.
  mine.note(held_);
  for (Block& block : blocks_) {
    if (block.size == kChunk) mine.give(std::move(block.memory));
  }
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
  held_ = 0;
}

std::size_t spare_bytes() {
  return spares().bytes();
}

}  // namespace kimbet::support
