#pragma once
// platform::gio::Trash: the freedesktop Trash of the user, through GIO (the Trash folder
// under XDG_DATA_HOME, or the Trash folder of the path's own file system).

#include <filesystem>

#include "error/result.h"
#include "platform/trash.h"

namespace kimbet::platform::gio {

class Trash final : public platform::Trash {
 public:
  Status trash(const std::filesystem::path& path) override;
};

}  // namespace kimbet::platform::gio
