#pragma once
// The memory of one value tree: a bump arena of blocks. Nothing in it is freed on its own;
// the blocks go back together when the tree's root goes, to a spare list of the thread
// that lets them go, and the next tree parsed on that thread takes them warm instead of
// faulting fresh pages in (a copy's one block of its own size is freed instead).
//
// The spare list keeps at most as many bytes as the largest tree of the last eight let go
// on that thread, and never more than 256 MiB: a thread that decodes requests of one size
// keeps the pages for the next one, one large request costs its memory only until eight
// smaller ones have followed, and the bound stays within what the largest request (64 MiB
// of text, a tree of at most a few times that) needs anyway.

#include <cstddef>
#include <vector>

namespace kimbet::json {

class Storage {
 public:
  Storage() = default;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage();  // hands the blocks to the thread's spare list

  // `count` objects of T, uninitialised, aligned for T; never fails (out of memory ends the
  // program as operator new does).
  template <class T>
  T* allocate(std::size_t count) {
    return static_cast<T*>(allocate_bytes(count * sizeof(T), alignof(T)));
  }

  // Before any allocation: gives the allocations that follow one block of exactly `bytes`,
  // taken fresh and freed with the tree rather than kept as a spare, so that a tree whose
  // size is known (a copy) holds nothing beyond it; allocations past it go on to blocks of
  // the usual sizes.
  void reserve(std::size_t bytes);

  // The bytes of all its blocks: the memory the tree holds.
  std::size_t bytes() const { return reserved_; }

  struct Block {
    std::byte* data;
    std::size_t capacity;
  };

 private:
  void* allocate_bytes(std::size_t bytes, std::size_t align);
  void add_block(std::size_t at_least);

  std::vector<Block> blocks_;
  Block exact_ = {nullptr, 0};  // from reserve()
  std::byte* next_ = nullptr;
  std::byte* limit_ = nullptr;
  std::size_t reserved_ = 0;  // bytes of all blocks, exact_ included
};

}  // namespace kimbet::json
