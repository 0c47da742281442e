#pragma once
// platform::gio::DefaultApp: the desktop's default applications for Markdown ("md",
// "markdown") and plain-text ("txt", "text") files, read and claimed through GIO's
// associations (mimeapps.list), with an installed desktop entry as this application's
// identity. Without that entry the desktop cannot tell.

#include <atomic>
#include <string>

#include "platform/default_app.h"

namespace kimbet::platform::gio {

// The desktop entry the package installs.
inline constexpr const char* kDesktopId = "app.kimbet.desktop.desktop";

class DefaultApp final : public default_app::Handler {
 public:
  explicit DefaultApp(std::string desktop_id = kDesktopId) : desktop_id_(std::move(desktop_id)) {}

 protected:
  // Default when the entry is the default application of every content type of the types'
  // extensions; Unsupported without the entry or without a known content type.
  default_app::Answer answer(default_app::Types types) override;
  // Makes the entry the default of each content type; refused when any of them fails.
  bool claim(default_app::Types types) override;
  bool refused() override { return refused_; }

 private:
  std::string desktop_id_;
  std::atomic<bool> refused_ = false;
};

}  // namespace kimbet::platform::gio
