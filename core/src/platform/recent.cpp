/*
 * Converts paths to UTF-8 text before a recent-documents list gets them.
 */
#include "platform/recent.h"

#include <string>

#include "support/utf8.h"

namespace kimbet::platform::recent {

void note(List& list, const std::filesystem::path& path) {
  const std::string text = support::utf8::path_text(path);
  // Keeps the promise List::note() relies on: no NUL bytes.
  if (text.find('\0') != std::string::npos) return;
  list.note(text);
}

}  // namespace kimbet::platform::recent
