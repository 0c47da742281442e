#pragma once
// platform::gio::Opener: files, folders and links handed to the desktop through GIO. A file
// is shown by the file manager over D-Bus (org.freedesktop.FileManager1 ShowItems on the
// session bus), or else its folder is opened; files opened, folders and links go to the
// desktop's default application for their type or scheme. No program is looked up on PATH.

#include <filesystem>
#include <string_view>

#include "platform/opener.h"

namespace kimbet::platform::gio {

class Opener final : public platform::Opener {
 public:
  Status reveal_file(const std::filesystem::path& path) override;
  void reveal(const std::filesystem::path& path) override;
  Status open_file(const std::filesystem::path& path) override;
  Status open_external(std::string_view url) override;
};

}  // namespace kimbet::platform::gio
