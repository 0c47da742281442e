/*
 * Replaces the global operator new and delete so that heap use can be measured. Every block
 * carries its size in a header in front of the pointer handed out, which lets any form of delete
 * subtract the right amount. Two atomic counters hold the current and the highest total.
 */
#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kimbet::testing {
namespace {

// Each block starts with its size, in a header that keeps the block's alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Sums the sizes asked for, without the headers.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* take(std::size_t size) {
  void* block = std::malloc(kHeader + size);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = held.fetch_add(size) + size;
  // A failed exchange reloads seen, so the loop ends once the peak is at least now, whichever
  // thread raised it.
  for (std::size_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return static_cast<char*>(block) + kHeader;
}

void give(void* pointer) {
  if (!pointer) return;
  // Steps back to the address malloc returned, the only one free accepts.
  void* block = static_cast<char*>(pointer) - kHeader;
  held.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

void* take_or_throw(std::size_t size) {
  void* block = take(size);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

std::size_t held_bytes() {
  return held.load();
}
std::size_t peak_bytes() {
  return peak.load();
}
void restart_peak() {
  peak.store(held.load());
}

}  // namespace kimbet::testing

void* operator new(std::size_t size) {
  return kimbet::testing::take_or_throw(size);
}
void* operator new[](std::size_t size) {
  return kimbet::testing::take_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return kimbet::testing::take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return kimbet::testing::take(size);
}
void operator delete(void* pointer) noexcept {
  kimbet::testing::give(pointer);
}
void operator delete[](void* pointer) noexcept {
  kimbet::testing::give(pointer);
}
// The size passed in is not needed, as the header has it.
void operator delete(void* pointer, std::size_t) noexcept {
  kimbet::testing::give(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  kimbet::testing::give(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  kimbet::testing::give(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  kimbet::testing::give(pointer);
}
