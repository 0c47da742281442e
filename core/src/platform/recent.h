#pragma once
// The operating system's recent-documents list, behind a seam: the desktop shell hands the
// real list (GtkRecentManager) to the engine in `platform::Services`, the headless driver
// and tests hand a stand-in. Calls never block on the desktop and report nothing.

#include <filesystem>
#include <string_view>

namespace kimbet::platform::recent {

class List {
 public:
  virtual ~List() = default;
  // Adds a file to the top of the list; the text is UTF-8 without NUL bytes.
  virtual void note(std::string_view path) = 0;
  // Removes what this application added to the list.
  virtual void clear() = 0;
};

// The list of a desktop without one: every call does nothing.
class Nowhere final : public List {
 public:
  void note(std::string_view) override {}
  void clear() override {}
};

// Adds a path to `list`: its text with invalid UTF-8 as U+FFFD; a text holding a NUL byte
// is skipped silently.
void note(List& list, const std::filesystem::path& path);

}  // namespace kimbet::platform::recent
