#include "json/storage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>

namespace kimbet::json {
namespace {

constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestStep = std::size_t{8} << 20;
constexpr std::size_t kMostKept = std::size_t{256} << 20;
constexpr std::size_t kRemembered = 8;

using Block = Storage::Block;

// The blocks a thread keeps warm between trees (see storage.h for the bound).
class Spare {
 public:
  Spare() = default;
  Spare(const Spare&) = delete;
  Spare& operator=(const Spare&) = delete;
  ~Spare() {
    for (const Block& block : blocks_) ::operator delete(block.data);
    gone = true;
  }

  // Set once the thread's list is destroyed: trees that outlive it (values of static
  // storage, let go at exit) free their blocks themselves.
  static thread_local bool gone;

  // A kept block of at least `bytes`, or none.
  bool take(std::size_t bytes, Block& out) {
    const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                    [&](const Block& b) { return b.capacity >= bytes; });
    if (found == blocks_.end()) return false;
    out = *found;
    kept_ -= found->capacity;
    blocks_.erase(found);
    return true;
  }

  // Takes a tree's blocks, then frees the largest ones kept beyond the bound.
  void give(std::span<const Block> blocks, std::size_t tree_bytes) {
    recent_[next_recent_++ % kRemembered] = tree_bytes;
    const std::size_t bound =
        std::min(kMostKept, *std::max_element(recent_.begin(), recent_.end()));
    for (const Block& block : blocks) {
      blocks_.push_back(block);
      kept_ += block.capacity;
    }
    std::sort(blocks_.begin(), blocks_.end(),
              [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
    while (kept_ > bound) {
      kept_ -= blocks_.back().capacity;
      ::operator delete(blocks_.back().data);
      blocks_.pop_back();
    }
  }

 private:
  std::vector<Block> blocks_;  // smallest first, so that `take` finds the tightest fit
  std::size_t kept_ = 0;
  std::array<std::size_t, kRemembered> recent_{};
  std::size_t next_recent_ = 0;
};

thread_local bool Spare::gone = false;

Spare& spare() {
  thread_local Spare kept;
  return kept;
}

}  // namespace

Storage::~Storage() {
  // A block of one tree's own size would fit no other tree well: it is freed, not kept.
  if (exact_.data != nullptr) {
    ::operator delete(exact_.data);
    if (blocks_.empty()) return;
  }
  if (Spare::gone) {
    for (const Block& block : blocks_) ::operator delete(block.data);
    return;
  }
  spare().give(blocks_, reserved_ - exact_.capacity);
}

void* Storage::allocate_bytes(std::size_t bytes, std::size_t align) {
  auto at = reinterpret_cast<std::uintptr_t>(next_);
  at = (at + align - 1) & ~(std::uintptr_t{align} - 1);
  if (next_ == nullptr || at + bytes > reinterpret_cast<std::uintptr_t>(limit_)) {
    add_block(bytes + align);
    at = reinterpret_cast<std::uintptr_t>(next_);
    at = (at + align - 1) & ~(std::uintptr_t{align} - 1);
  }
  next_ = reinterpret_cast<std::byte*>(at + bytes);
  return reinterpret_cast<void*>(at);
}

void Storage::add_block(std::size_t at_least) {
  // Blocks grow with the tree (doubling up to a step), so a small tree takes one small
  // block and a large one a few dozen.
  const std::size_t step = std::clamp(reserved_, kFirstBlock, kLargestStep);
  const std::size_t wanted = std::max(step, at_least);
  Block block;
  if (Spare::gone || !spare().take(wanted, block)) {
    block = {static_cast<std::byte*>(::operator new(wanted)), wanted};
  }
  blocks_.push_back(block);
  reserved_ += block.capacity;
  next_ = block.data;
  limit_ = block.data + block.capacity;
}

void Storage::reserve(std::size_t bytes) {
  if (bytes == 0) return;
  exact_ = {static_cast<std::byte*>(::operator new(bytes)), bytes};
  reserved_ += bytes;
  next_ = exact_.data;
  limit_ = exact_.data + bytes;
}

}  // namespace kimbet::json
