#pragma once
// session::Coordinator: which window owns each open document, the last focused document
// window, and the files queued for each window to open. One plain record; the Engine keeps
// it behind its own lock (ranked after one document and before the pending-open list, see
// support/ranked_mutex.h) and callers hold that lock for one call.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"

namespace kimbet::session {

struct Coordinator {
  std::string focused = "main";
  std::map<std::string, std::string> owners;                         // document id -> window label
  std::map<std::string, std::vector<std::filesystem::path>> queues;  // window label -> paths

  // Succeeds when nobody owns the document or `window` does; else OtherWindow(owner).
  Status check(std::string_view document, std::string_view window) const;

  // Makes `window` the owner, unless another window owns the document: then the path (when
  // given) is queued for that owner and the answer is OtherWindow(owner).
  Status claim(std::string_view document, std::string_view window,
               const std::optional<std::filesystem::path>& path);

  // Removes and answers the window's queue (empty when it has none).
  std::vector<std::filesystem::path> drain(std::string_view window);

  // Forgets the document's owner.
  void release(std::string_view document);

  // The documents the window owns, in no particular order.
  std::vector<std::string> documents(std::string_view window) const;

  // A window took the focus; screenshot overlays ("shot-...") never become `focused`.
  void focus(std::string_view window);
};

}  // namespace kimbet::session
