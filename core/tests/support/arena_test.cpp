#include "support/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kimbet::support {
namespace {

TEST(Arena, KeepsWhatItGaveOutUntilReset) {
  std::mt19937 random(7);
  Arena arena;
  std::vector<std::pair<std::string_view, std::string>> copies;
  for (int round = 0; round < 2000; ++round) {
    // Mostly small texts, now and then one larger than a chunk.
    const std::size_t size = round % 97 == 0 ? 70000 + random() % 5000 : random() % 300;
    std::string text(size, static_cast<char>('a' + round % 26));
    copies.emplace_back(arena.copy(text), std::move(text));
  }
  for (const auto& [view, text] : copies) EXPECT_EQ(view, text);
  EXPECT_GE(arena.held(), 2000u * 150);
}

TEST(Arena, AlignsEveryKind) {
  Arena arena;
  for (std::size_t align : {1, 2, 4, 8, 16}) {
    for (int i = 0; i < 50; ++i) {
      arena.allocate(1, 1);
      const auto at = reinterpret_cast<std::uintptr_t>(arena.allocate(24, align));
      EXPECT_EQ(at % align, 0u) << align;
    }
  }
  struct Pair {
    std::uint64_t a = 3;
    std::uint32_t b = 4;
  };
  const Pair* pairs = arena.make_array<Pair>(5000);  // spans chunks: a block of its own
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(pairs[i].a + pairs[i].b, 7u);
}

TEST(Arena, EmptyTextsNeedNoMemory) {
  Arena arena;
  EXPECT_TRUE(arena.copy("").empty());
  EXPECT_EQ(arena.held(), 0u);
}

TEST(Arena, MovingKeepsTheMemory) {
  Arena first;
  const std::string_view kept = first.copy("kept across the move");
  Arena second(std::move(first));
  EXPECT_EQ(first.held(), 0u);
  EXPECT_EQ(kept, "kept across the move");
  Arena third;
  third.copy("given back when overwritten");
  third = std::move(second);
  EXPECT_EQ(kept, "kept across the move");
  EXPECT_EQ(third.held(), 64u * 1024);
}

// Inputs that grow and shrink, one arena after another on one thread: every use reads
// only what it wrote (a spare chunk handed out twice, or read after its reset, would show
// as a wrong byte or, under AddressSanitizer, as a read of poisoned memory).
TEST(Arena, ResetsOfGrowingAndShrinkingUsesShareNothing) {
  std::mt19937 random(11);
  const std::size_t sizes[] = {1000, 200000, 3000000, 50000, 6000000, 10, 800000, 4000000, 100};
  Arena previous;
  std::vector<std::string_view> previous_views;
  char previous_fill = 0;
  for (int round = 0; round < 27; ++round) {
    const std::size_t total = sizes[round % std::size(sizes)] + random() % 1000;
    const char fill = static_cast<char>('A' + round % 26);
    Arena arena;
    std::vector<std::string_view> views;
    for (std::size_t written = 0; written < total;) {
      const std::size_t size = 1 + random() % 2000;
      views.push_back(arena.copy(std::string(size, fill)));
      written += size;
    }
    // The arena before is still alive: its memory must not have been handed out again.
    for (std::string_view view : previous_views) {
      ASSERT_EQ(view.find_first_not_of(previous_fill), std::string_view::npos) << round;
    }
    previous = std::move(arena);
    previous_views = std::move(views);
    previous_fill = fill;
  }
}

TEST(Arena, SparesFollowTheRecentUses) {
  auto use = [](std::size_t bytes) {
    Arena arena;
    for (std::size_t done = 0; done < bytes; done += 1000) arena.allocate(1000, 1);
  };
  use(8u << 20);
  // The spares hold at most what the largest recent use held.
  EXPECT_LE(spare_bytes(), 9u << 20);
  EXPECT_GE(spare_bytes(), 8u << 20);
  // After eight small uses the large one is forgotten, and so are its chunks.
  for (int i = 0; i < 8; ++i) use(100000);
  EXPECT_LE(spare_bytes(), 2u * 64 * 1024);
  // A use larger than the ceiling leaves at most the ceiling behind.
  use(260u << 20);
  EXPECT_LE(spare_bytes(), 256u << 20);
}

TEST(Retention, TheLargestOfTheLastEight) {
  Retention retention;
  EXPECT_EQ(retention.bound(1000), 0u);
  retention.note(500);
  retention.note(20);
  EXPECT_EQ(retention.bound(1000), 500u);
  EXPECT_EQ(retention.bound(100), 100u);
  for (int i = 0; i < 7; ++i) retention.note(30);
  EXPECT_EQ(retention.bound(1000), 30u);
}

}  // namespace
}  // namespace kimbet::support
