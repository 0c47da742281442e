/*
 * Hands out frames of the capture on screen by name, ends that capture, and keeps deliveries until
 * their window takes them. Pictures are weighed when queued and again when taken, so that the
 * running total matches the queue.
 */
#include "screenshot/shots.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace kimbet::screenshot {
namespace {

// One side of a frame name: one or more decimal digits after at most one "+", within 64
// bits.
std::optional<std::uint64_t> number(std::string_view text) {
  // Only one sign is dropped: "++1" still fails at its second "+", and a lone "+" fails as empty.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so `value` cannot wrap. With 1844674407370955161 so far, a next
    // digit 5 gives exactly UINT64_MAX and passes, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A failure weighs 0, so the limit in queue() never refuses one.
std::size_t picture_bytes(const Delivery& delivery) {
  const auto* picture = std::get_if<Picture>(&delivery);
  return picture ? picture->png.size() : 0;
}

}  // namespace

// `host_` copies `memory_`, which works because `memory_` is declared first in the class.
Shots::Shots() : memory_(std::make_shared<memory::Memory>()), host_(memory_) {}

void Shots::set_host(std::shared_ptr<Host> host) {
  const std::unique_lock hold(host_lock_);
  host_ = std::move(host);
}

std::shared_ptr<Host> Shots::host() const {
  const std::shared_lock hold(host_lock_);
  return host_;
}

std::optional<std::string> Shots::frame(std::string_view name) {
  // "3-0" is generation 3, monitor 0. In "3-0-1" the second side is "0-1", which number() refuses.
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto generation = number(name.substr(0, dash));
  const auto monitor = number(name.substr(dash + 1));
  if (!generation || !monitor) return std::nullopt;
  auto on_screen = capture.lock();
  if (!*on_screen || (*on_screen)->generation != *generation ||
      *monitor >= (*on_screen)->frames.size())
    return std::nullopt;
  // The PNG is copied while the lock is held; the capture may be closed right after.
  return (*on_screen)->frames[*monitor].second.png;
}

void Shots::close(bool return_focus) {
  const std::shared_ptr<Host> current = host();
  // Gone before the overlays hide, so that a frame asked for meanwhile is not found.
  std::optional<Capture> taken = capture.with(
      [](std::optional<Capture>& on_screen) { return std::exchange(on_screen, std::nullopt); });
  // The pictures are freed here, after the capture lock is released and before the host is called.
  taken.reset();
  current->hide(return_focus);
}

Status Shots::queue(std::string window, Delivery delivery) {
  auto waiting = deliveries_.lock();
  const std::size_t bytes = picture_bytes(delivery);
  // The limit may have been lowered below what already waits. std::min then makes the room 0
  // instead of letting the subtraction wrap to a huge number.
  if (bytes > waiting->limit - std::min(waiting->picture_bytes, waiting->limit))
    return messages::Message("backend.limit")
        .label("subject", "backend.imageData")
        .value("limit", std::to_string(waiting->limit >> 20) + " MiB");
  waiting->picture_bytes += bytes;
  waiting->queue.emplace_back(std::move(window), std::move(delivery));
  return {};
}

void Shots::set_waiting_limit(std::size_t bytes) {
  auto waiting = deliveries_.lock();
  waiting->limit = bytes;
}

std::vector<Delivery> Shots::take(std::string_view window) {
  std::vector<Delivery> out;
  auto waiting = deliveries_.lock();
  std::vector<std::pair<std::string, Delivery>> kept;
  // Both lists are filled in queue order, so neither the taken nor the kept deliveries change
  // their sequence.
  for (auto& [owner, delivery] : waiting->queue) {
    if (owner == window) {
      waiting->picture_bytes -= picture_bytes(delivery);
      out.push_back(std::move(delivery));
    } else {
      kept.emplace_back(std::move(owner), std::move(delivery));
    }
  }
  waiting->queue = std::move(kept);
  return out;
}

}  // namespace kimbet::screenshot
