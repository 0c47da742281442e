#include "document/edit.h"

#include "support/utf8.h"

namespace kimbet::document {

namespace {

error::Error edit_range() {
  return messages::Message("backend.invalid").label("subject", "backend.editRange");
}

// The counts that splice keeps current, each optional.
struct Counted {
  words::Tally* tally;
  script::Letters* letters;

  explicit operator bool() const { return tally != nullptr || letters != nullptr; }

  void subtract(const support::Rope& text, std::size_t from, std::size_t to) const {
    if (tally) tally->sub_assign(words::count_slice(text, from, to));
    if (letters) letters->sub_assign(script::count_slice(text, from, to));
  }
  void add(const support::Rope& text, std::size_t from, std::size_t to) const {
    if (tally) tally->add_assign(words::count_slice(text, from, to));
    if (letters) letters->add_assign(script::count_slice(text, from, to));
  }
};

}  // namespace

Status validate(const support::Rope& text, std::span<const Change> changes) {
  const std::uint64_t length = text.utf16();
  std::uint64_t bound = 0;
  for (const Change& change : changes) {
    if (change.from < bound || change.to < change.from || change.to > length ||
        !text.utf16_boundary(change.from) || !text.utf16_boundary(change.to) ||
        !support::utf8::valid(change.insert))
      return edit_range();
    bound = change.to;
  }
  return {};
}

Status splice(support::Rope& text, std::span<const Change> changes, words::Tally* tally,
              script::Letters* letters) {
  KIMBET_TRY(validate(text, changes));
  const Counted counted{tally, letters};
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
    const std::size_t from = text.char_of_utf16(change->from);
    const std::size_t to = text.char_of_utf16(change->to);
    // Whole runs on both sides, so that a word the change splits, joins, starts or ends is
    // counted as a full recount would count it.
    auto [run_start, run_end] = counted ? words::span(text, from, to) : std::pair{from, to};
    if (counted) counted.subtract(text, run_start, run_end);
    text.replace(from, to, change->insert);
    if (counted) {
      run_end = run_end - (to - from) + support::utf8::char_count(change->insert);
      counted.add(text, run_start, run_end);
    }
  }
  return {};
}

}  // namespace kimbet::document
