#pragma once
// support::Arena: bump allocation in fixed-size chunks that the thread keeps warm between
// uses. A fresh page costs far more than the work done in it, and parsers run again and
// again on documents of about the same size, so what an arena gives back goes to its
// thread's spare chunks instead of the system; the spares are bounded by what the thread's
// recent work needed (support::Retention), so one huge document is not kept for ever.
//
// Memory from an arena is never freed piece by piece: it lives until reset() or the
// arena's end. Arrays hold trivially destructible values only (nothing is destroyed).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kimbet::support {

// The largest need of the last uses: a bound that follows a thread's recent work up and,
// after kWindow smaller uses, down again.
class Retention {
 public:
  static constexpr std::size_t kWindow = 8;

  // Records the bytes one use needed.
  void note(std::size_t bytes);
  // The most that any of the last kWindow uses needed, capped at `ceiling`.
  std::size_t bound(std::size_t ceiling) const;

 private:
  std::array<std::size_t, kWindow> recent_{};
  std::size_t next_ = 0;
};

class Arena {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;
  // What the spares of one thread may hold at most. A thread keeps no more than one of its
  // recent uses held at once, so keeping never raises the peak above what the work itself
  // reached; only a thread that recently parsed a large document holds much. 256 MiB is
  // the working memory of parsing 10 MiB (the largest text outlined) of one-line blocks.
  static constexpr std::size_t kMostSpares = 256u << 20;

  Arena() = default;
  Arena(Arena&& other) noexcept;
  Arena& operator=(Arena&& other) noexcept;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // Same as reset().
  ~Arena();

  // `bytes` bytes aligned to `align` (a power of two up to alignof(std::max_align_t)),
  // valid until reset(). Requests above kChunk get a block of their own. Throws
  // std::bad_alloc when memory runs out.
  void* allocate(std::size_t bytes, std::size_t align = alignof(std::max_align_t));

  // `count` value-initialized values of T.
  template <class T>
  T* make_array(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>);
    T* out = static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    for (std::size_t i = 0; i < count; ++i) new (out + i) T();
    return out;
  }
  // One T built from `args`.
  template <class T, class... Args>
  T& make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return *new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }
  // A stable copy of the text (empty for an empty text).
  std::string_view copy(std::string_view text);

  // Gives every chunk back to this thread's spares (as many as their bound keeps) and
  // frees the large blocks; everything allocated before is invalid afterwards.
  void reset();

  // The bytes this arena holds, chunks and large blocks.
  std::size_t held() const { return held_; }

 private:
  struct Block {
    std::unique_ptr<std::byte[]> memory;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t held_ = 0;
};

// The spare chunks that this thread holds now (for tests and benchmarks).
std::size_t spare_bytes();

}  // namespace kimbet::support
