#pragma once
// Global shortcuts: key grabs on the root window of a connection of their own, whose
// presses reach one handler on a listening thread.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "error/result.h"
#include "platform/x11/connection.h"

namespace kimbet::platform::x11 {

// A shortcut as the server knows it: the modifier mask and the key's symbol.
struct Chord {
  unsigned int modifiers = 0;  // ShiftMask, ControlMask, Mod1Mask (Alt), Mod4Mask (Super)
  unsigned long key = 0;       // the key's symbol (XK_s); 0 for none
  bool operator==(const Chord&) const = default;
};

// The chord of an accelerator: the modifiers "Control", "Alt", "Shift" and "Super" and one
// key, joined by "+", the key named as the web names keys ("S" or "KeyS", "5" or "Digit5",
// "Numpad5", "F1" to "F24", "Space", "Enter", "Home", "ArrowUp", ...), letter case aside.
// Fails with Invalid naming the part it cannot read.
Result<Chord> chord(std::string_view accelerator);

class Shortcuts {
 public:
  // Called on the listening thread with the accelerator's text as it was grabbed, once for
  // each press (never for the release, nor for the repeats of a key held down).
  using Pressed = std::function<void(const std::string& accelerator)>;

  // Connects to the display (the named one, or $DISPLAY) and starts listening. Fails with Io
  // "no X11 display" on a desktop without X11: no shortcut can be registered there.
  static Result<std::unique_ptr<Shortcuts>> open(Pressed pressed, const std::string& display = {});
  ~Shortcuts();
  Shortcuts(const Shortcuts&) = delete;
  Shortcuts& operator=(const Shortcuts&) = delete;

  // Grabs the accelerator's chord with and without Caps Lock and Num Lock, so that it works
  // whichever of them is on. Fails with the Invalid of `chord`, with Io when the keyboard
  // has no such key, and with Io "not registered: ... held by another program" when another
  // client holds any of the grabs (none of them is kept then). Grabbing again is a success.
  Status grab(std::string_view accelerator);
  // Lets go of the accelerator's grabs; nothing happens for one that is not grabbed.
  void release(std::string_view accelerator);

 private:
  Shortcuts(Connection connection, Pressed pressed, int wake[2]);
  void listen();
  // Makes the listener look at the connection's queue again.
  void wake();
  // The server's key and modifiers of a chord; none when the keyboard has no such key.
  struct Grab {
    unsigned char code = 0;  // the key's code on this keyboard
    unsigned int modifiers = 0;
  };
  std::optional<Grab> grab_of(const Chord& chord) const;
  void ungrab(const Grab& grab);

  Connection connection_;
  Pressed pressed_;
  // Guards the connection (Xlib's calls on one connection must not overlap) and grabs_.
  std::mutex lock_;
  std::map<std::string, Grab, std::less<>> grabs_;
  int wake_read_;  // the listener's wake-up pipe, both ends non-blocking
  int wake_write_;
  std::atomic<bool> stopping_ = false;
  std::thread listener_;
};

}  // namespace kimbet::platform::x11
