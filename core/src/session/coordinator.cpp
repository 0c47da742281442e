/*
 * Keeps each open document with a single window. A claim on a document that another window owns
 * fails, and its path, when given, waits in the owner's queue until that queue is drained.
 * Ownership and queues are separate maps, so releasing a document leaves queued paths in place.
 */
#include "session/coordinator.h"

namespace kimbet::session {

Status Coordinator::check(std::string_view document, std::string_view window) const {
  const auto owner = owners.find(std::string(document));
  if (owner == owners.end() || owner->second == window) return {};
  return error::Error::other_window(owner->second);
}

Status Coordinator::claim(std::string_view document, std::string_view window,
                          const std::optional<std::filesystem::path>& path) {
  const auto owner = owners.find(std::string(document));
  if (owner != owners.end() && owner->second != window) {
    // Repeats are not filtered: two refused claims with the same path queue it twice.
    if (path) queues[owner->second].push_back(*path);
    return error::Error::other_window(owner->second);
  }
  owners.insert_or_assign(std::string(document), std::string(window));
  return {};
}

std::vector<std::filesystem::path> Coordinator::drain(std::string_view window) {
  const auto queue = queues.find(std::string(window));
  if (queue == queues.end()) return {};
  // The paths are moved out before the erase destroys their entry, so a second drain answers an
  // empty list.
  auto paths = std::move(queue->second);
  queues.erase(queue);
  return paths;
}

void Coordinator::release(std::string_view document) {
  owners.erase(std::string(document));
}

std::vector<std::string> Coordinator::documents(std::string_view window) const {
  std::vector<std::string> ids;
  for (const auto& [id, owner] : owners) {
    if (owner == window) ids.push_back(id);
  }
  return ids;
}

void Coordinator::focus(std::string_view window) {
  if (!window.starts_with("shot-")) focused = std::string(window);
}

}  // namespace kimbet::session
