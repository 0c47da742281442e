#include "support/diff.h"

#include <cassert>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

namespace kimbet::support::diff {
namespace {

using Tokens = std::span<const std::uint32_t>;

// Past this many tokens on both sides together the path arrays would not fit their 32-bit
// entries; such inputs are answered coarsely.
constexpr std::size_t kMaxTokens = std::numeric_limits<std::int32_t>::max() / 2;

// Collects runs in order from equal and changed stretches, joining neighbours of a kind.
class Builder {
 public:
  void equal(std::size_t count) {
    if (count == 0) return;
    if (runs_.empty() || runs_.back().kind != Kind::Equal) {
      runs_.push_back({Kind::Equal, old_at_, old_at_, new_at_, new_at_});
    }
    runs_.back().old_to += count;
    runs_.back().new_to += count;
    old_at_ += count;
    new_at_ += count;
  }

  // `removed` old and `inserted` new tokens that differ, joined to a change before.
  void change(std::size_t removed, std::size_t inserted) {
    if (removed == 0 && inserted == 0) return;
    if (runs_.empty() || runs_.back().kind == Kind::Equal) {
      runs_.push_back({Kind::Equal, old_at_, old_at_, new_at_, new_at_});
    }
    Run& run = runs_.back();
    run.old_to += removed;
    run.new_to += inserted;
    old_at_ += removed;
    new_at_ += inserted;
    const bool deletes = run.old_to > run.old_from, inserts = run.new_to > run.new_from;
    run.kind = deletes && inserts ? Kind::Replace : deletes ? Kind::Delete : Kind::Insert;
  }

  // Old token `i` matches new token `j`; everything since the last match differs.
  void match(std::size_t i, std::size_t j) {
    change(i - old_at_, j - new_at_);
    equal(1);
  }

  // Everything up to `old_end` and `new_end` not matched so far differs.
  void finish(std::size_t old_end, std::size_t new_end) {
    change(old_end - old_at_, new_end - new_at_);
  }

  std::vector<Run> take() && { return std::move(runs_); }

 private:
  std::vector<Run> runs_;
  std::size_t old_at_ = 0;  // tokens emitted so far on each side
  std::size_t new_at_ = 0;
};

class Myers {
 public:
  Myers(Tokens old_tokens, Tokens new_tokens, Clock::time_point deadline)
      : a_(old_tokens), b_(new_tokens), deadline_(deadline) {}

  std::vector<Run> solve() && {
    if (a_.size() + b_.size() > kMaxTokens) {
      out_.change(a_.size(), b_.size());
    } else {
      solve(0, a_.size(), 0, b_.size());
    }
    return std::move(out_).take();
  }

 private:
  struct Split {
    std::size_t x;  // old tokens before the split, counted from the subproblem's start
    std::size_t y;  // new tokens before the split
  };

  // Emits the difference of a_[a0, a1) and b_[b0, b1), in order.
  void solve(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    std::size_t prefix = 0;
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0, ++prefix;
    std::size_t suffix = 0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1, ++suffix;
    out_.equal(prefix);
    const std::size_t n = a1 - a0, m = b1 - b0;
    std::optional<Split> split;
    if (n > 0 && m > 0 && n + m > 2 && Clock::now() <= deadline_) split = bisect(a0, n, b0, m);
    if (split) {
      assert((split->x > 0 || split->y > 0) && (split->x < n || split->y < m));
      solve(a0, a0 + split->x, b0, b0 + split->y);
      solve(a0 + split->x, a1, b0 + split->y, b1);
    } else {
      out_.change(n, m);
    }
    out_.equal(suffix);
  }

  // The middle snake of a_[a0, a0+n) against b_[b0, b0+m): a point on an optimal path where
  // the forward and the reverse search meet. None when the deadline passes first. Both
  // sides are non-empty, they differ in their first and last tokens, and n + m > 2.
  std::optional<Split> bisect(std::size_t a0, std::size_t n_size, std::size_t b0,
                              std::size_t m_size) {
    const auto a = [&](std::int64_t i) { return a_[a0 + static_cast<std::size_t>(i)]; };
    const auto b = [&](std::int64_t j) { return b_[b0 + static_cast<std::size_t>(j)]; };
    const auto n = static_cast<std::int64_t>(n_size), m = static_cast<std::int64_t>(m_size);
    const std::int64_t max_d = (n + m + 1) / 2;
    const std::int64_t offset = max_d;
    const std::int64_t length = 2 * max_d;
    // forward_[offset + k]: the furthest x reached on diagonal k (y = x - k) from the start;
    // reverse_[offset + k]: the same from the end, counted backwards.
    forward_.assign(static_cast<std::size_t>(length), -1);
    reverse_.assign(static_cast<std::size_t>(length), -1);
    forward_[offset + 1] = 0;
    reverse_[offset + 1] = 0;
    const std::int64_t delta = n - m;
    // With an odd delta the forward search meets the reverse one, else the reverse meets it.
    const bool front = delta % 2 != 0;
    // Diagonals that ran off the grid are not walked again.
    std::int64_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (std::int64_t d = 0; d < max_d; ++d) {
      if (Clock::now() > deadline_) return std::nullopt;
      for (std::int64_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const std::int64_t k1_at = offset + k1;
        std::int64_t x1 = (k1 == -d || (k1 != d && forward_[k1_at - 1] < forward_[k1_at + 1]))
                              ? forward_[k1_at + 1]
                              : forward_[k1_at - 1] + 1;
        std::int64_t y1 = x1 - k1;
        while (x1 < n && y1 < m && a(x1) == b(y1)) ++x1, ++y1;
        forward_[k1_at] = static_cast<std::int32_t>(x1);
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (front) {
          const std::int64_t k2_at = offset + delta - k1;
          if (k2_at >= 0 && k2_at < length && reverse_[k2_at] != -1 && x1 >= n - reverse_[k2_at]) {
            return Split{static_cast<std::size_t>(x1), static_cast<std::size_t>(y1)};
          }
        }
      }
      for (std::int64_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const std::int64_t k2_at = offset + k2;
        std::int64_t x2 = (k2 == -d || (k2 != d && reverse_[k2_at - 1] < reverse_[k2_at + 1]))
                              ? reverse_[k2_at + 1]
                              : reverse_[k2_at - 1] + 1;
        std::int64_t y2 = x2 - k2;
        while (x2 < n && y2 < m && a(n - x2 - 1) == b(m - y2 - 1)) ++x2, ++y2;
        reverse_[k2_at] = static_cast<std::int32_t>(x2);
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!front) {
          const std::int64_t k1_at = offset + delta - k2;
          if (k1_at >= 0 && k1_at < length && forward_[k1_at] != -1) {
            const std::int64_t x1 = forward_[k1_at];
            const std::int64_t y1 = offset + x1 - k1_at;
            if (x1 >= n - x2)
              return Split{static_cast<std::size_t>(x1), static_cast<std::size_t>(y1)};
          }
        }
      }
    }
    return std::nullopt;
  }

  Tokens a_;
  Tokens b_;
  Clock::time_point deadline_;
  Builder out_;
  // The path arrays of `bisect`, kept across calls: a call is done with them before the
  // recursion that follows it.
  std::vector<std::int32_t> forward_;
  std::vector<std::int32_t> reverse_;
};

}  // namespace

std::vector<Run> runs(Tokens old_tokens, Tokens new_tokens, Clock::time_point deadline) {
  std::size_t prefix = 0;
  while (prefix < old_tokens.size() && prefix < new_tokens.size() &&
         old_tokens[prefix] == new_tokens[prefix]) {
    ++prefix;
  }
  std::size_t old_end = old_tokens.size(), new_end = new_tokens.size();
  while (old_end > prefix && new_end > prefix &&
         old_tokens[old_end - 1] == new_tokens[new_end - 1]) {
    --old_end, --new_end;
  }

  // A token that the other side lacks can never be matched: dropping such tokens keeps every
  // common subsequence (so the difference stays minimal) and often leaves little to search,
  // as when most of a text's blocks are new.
  const auto present = [](Tokens tokens) {
    return std::unordered_set<std::uint32_t>(tokens.begin(), tokens.end());
  };
  const Tokens old_middle = old_tokens.subspan(prefix, old_end - prefix);
  const Tokens new_middle = new_tokens.subspan(prefix, new_end - prefix);
  const auto in_old = present(old_middle), in_new = present(new_middle);
  std::vector<std::uint32_t> old_kept, new_kept;
  std::vector<std::size_t> old_at, new_at;  // where each kept token stands
  for (std::size_t i = 0; i < old_middle.size(); ++i) {
    if (in_new.contains(old_middle[i]))
      old_kept.push_back(old_middle[i]), old_at.push_back(prefix + i);
  }
  for (std::size_t j = 0; j < new_middle.size(); ++j) {
    if (in_old.contains(new_middle[j]))
      new_kept.push_back(new_middle[j]), new_at.push_back(prefix + j);
  }

  Builder out;
  out.equal(prefix);
  for (const Run& run : Myers(old_kept, new_kept, deadline).solve()) {
    if (run.kind != Kind::Equal) continue;
    for (std::size_t k = 0; k < run.old_to - run.old_from; ++k) {
      out.match(old_at[run.old_from + k], new_at[run.new_from + k]);
    }
  }
  out.finish(old_end, new_end);
  out.equal(old_tokens.size() - old_end);
  return std::move(out).take();
}

std::vector<std::uint32_t> characters(std::string_view text) {
  std::vector<std::uint32_t> tokens;
  tokens.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t token = static_cast<unsigned char>(text[i++]);
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
      token = (token << 8) | static_cast<unsigned char>(text[i++]);
    }
    tokens.push_back(token);
  }
  return tokens;
}

std::uint32_t Interner::token(std::string_view text) {
  return tokens_.try_emplace(text, static_cast<std::uint32_t>(tokens_.size())).first->second;
}

}  // namespace kimbet::support::diff
