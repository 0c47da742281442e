#pragma once
// The operating system's recent-documents list, behind a seam: the desktop shell installs
// the real list (GtkRecentManager), tests install a fake, and without either every call
// does nothing. Calls never block on the desktop and report nothing.

#include <filesystem>
#include <memory>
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

// Replaces the process-wide list; null puts back the one that does nothing.
void install(std::shared_ptr<List> list);

// Adds a path: its text with invalid UTF-8 as U+FFFD; a text holding a NUL byte is
// skipped silently.
void note(const std::filesystem::path& path);
// Clears the list.
void clear();

}  // namespace kimbet::platform::recent
