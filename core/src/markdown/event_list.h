/*
 * Keeps events in chunks of equal size and finds one by dividing its index. push_back fills the
 * last chunk and calls grow only when every chunk is full. Growing moves the chunk pointers but no
 * event, so references to events stay good while the list grows.
 */
#pragma once
// The parser's events in order, kept in chunks of an arena's chunk size: a large document
// never needs one huge buffer, nor copies its events when the list grows, and the chunks
// go back to the thread's spares when the list ends.

#include <cstddef>
#include <iterator>
#include <vector>

#include "markdown/syntax.h"
#include "support/arena.h"

namespace kimbet::markdown {

class EventList {
 public:
  // Rounded down, so no event crosses a chunk's end: chunks of 1000 bytes and events of 96 would
  // give 10 events, with 40 bytes unused.
  static constexpr std::size_t kChunk = support::Arena::kChunk / sizeof(Event);

  // Holds an index instead of an address, so it stays usable while the list grows. It refers to
  // the list object itself and does not follow the events when they are moved to another list.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Event;
    using difference_type = std::ptrdiff_t;
    using pointer = const Event*;
    using reference = const Event&;

    const_iterator() = default;
    const_iterator(const EventList* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type n) const { return (*list_)[index_ + n]; }
    const_iterator& operator++() { return ++index_, *this; }
    const_iterator operator++(int) { return const_iterator(list_, index_++); }
    const_iterator& operator--() { return --index_, *this; }
    const_iterator operator--(int) { return const_iterator(list_, index_--); }
    const_iterator& operator+=(difference_type n) { return index_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    // Comparison and difference look at the index alone, so both iterators must belong to the same
    // list.
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.index_ == b.index_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.index_ <=> b.index_;
    }

   private:
    const EventList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  EventList() = default;
  EventList(EventList&& other) noexcept;
  EventList& operator=(EventList&& other) noexcept;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // With 100 events to a chunk, index 250 would be slot 50 of chunk 2. The index is not checked
  // against size().
  const Event& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  Event& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  // front and back need at least one event; on an empty list the index of back would wrap round.
  const Event& front() const { return (*this)[0]; }
  const Event& back() const { return (*this)[size_ - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  void push_back(const Event& event) {
    // Holds for an empty list too (0 == 0), which gets its first chunk here. event may be an
    // element of this list, as growing leaves it in place.
    if (size_ == chunks_.size() * kChunk) grow();
    (*this)[size_++] = event;
  }

 private:
  // Adds a chunk from the arena.
  void grow();

  std::vector<Event*> chunks_;
  std::size_t size_ = 0;
  support::Arena arena_;  // owns the chunks
};

}  // namespace kimbet::markdown
