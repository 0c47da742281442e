#include "platform/recent.h"

#include <mutex>
#include <string>

#include "support/utf8.h"

namespace kimbet::platform::recent {
namespace {

// The installed list, swapped under a lock and used outside it.
std::mutex installed_lock;
std::shared_ptr<List> installed;

std::shared_ptr<List> current() {
  std::lock_guard guard(installed_lock);
  return installed;
}

}  // namespace

void install(std::shared_ptr<List> list) {
  std::lock_guard guard(installed_lock);
  installed = std::move(list);
}

void note(const std::filesystem::path& path) {
  const std::string text = support::utf8::path_text(path);
  if (text.find('\0') != std::string::npos) return;
  if (auto list = current()) list->note(text);
}

void clear() {
  if (auto list = current()) list->clear();
}

}  // namespace kimbet::platform::recent
