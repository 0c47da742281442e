#pragma once
// platform::Clipboard over the desktop's clipboard (GtkClipboard), for the clipboard
// picture commands, which run off the main thread: each read or write is handed to the
// main thread, which owns the clipboard, and waited for. Reading asks for the picture
// asynchronously, so the main loop keeps serving the windows (and our own clipboard, when
// the picture is ours) meanwhile.

#include "main/main_thread.h"
#include "platform/clipboard.h"

namespace kimbet::desktop {

class ClipboardImage final : public platform::Clipboard {
 public:
  explicit ClipboardImage(main::MainThread& main) : main_(main) {}

  // The clipboard's picture as 8-bit RGBA (opaque alpha added to a picture without).
  // None when it holds no picture, when the main loop ends first, and on the main thread
  // itself, where the answer could never arrive while the caller waits.
  std::optional<platform::Picture> read_image() override;
  // Hands a copy of the pixels to the clipboard and lets the desktop's clipboard manager
  // keep it after the application ends. On the main thread it is done at once.
  Status write_image(const platform::Picture& picture) override;

 private:
  main::MainThread& main_;
};

}  // namespace kimbet::desktop
