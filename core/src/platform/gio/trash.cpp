#include "platform/gio/trash.h"

#include <string>

#include <gio/gio.h>

namespace kimbet::platform::gio {

Status Trash::trash(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* failure = nullptr;
  const bool moved = g_file_trash(file, nullptr, &failure);
  g_object_unref(file);
  if (!moved) {
    std::string detail = failure ? failure->message : "";
    if (failure) g_error_free(failure);
    return error::Error::io_at("ui.delete", path, std::move(detail));
  }
  return {};
}

}  // namespace kimbet::platform::gio
