/*
 * Checks how accelerator text becomes a modifier mask with a keysym, and how grabbed shortcuts
 * reach their handler on a live X display. Key presses come from xdotool, which has to be
 * installed; Presses collects what the handler is told, and the test waits there until enough have
 * arrived.
 */
#include "platform/x11/shortcuts.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <vector>

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/X.h>
#include <X11/keysym.h>

namespace kimbet::platform::x11 {
namespace {

TEST(X11Chords, AcceleratorsNameTheirModifiersAndTheKeyAsTheWebDoes) {
  const struct {
    const char* accelerator;
    Chord chord;
  } cases[] = {
      {"Control+Alt+S", {ControlMask | Mod1Mask, XK_s}},
      {"control+alt+s", {ControlMask | Mod1Mask, XK_s}},
      {"Control+Alt+KeyS", {ControlMask | Mod1Mask, XK_s}},
      {"Shift+Super+F12", {ShiftMask | Mod4Mask, XK_F12}},
      {"Alt+Digit5", {Mod1Mask, XK_5}},
      {"Alt+7", {Mod1Mask, XK_7}},
      {"Control+Numpad0", {ControlMask, XK_KP_0}},
      {"Control+ArrowUp", {ControlMask, XK_Up}},
      {"Control+Shift+PrintScreen", {ControlMask | ShiftMask, XK_Print}},
      {"Control+Control+Space", {ControlMask, XK_space}},
  };
  // A letter gives its lower-case keysym whether or not it was written as a capital; Shift appears
  // only as ShiftMask. Naming a modifier twice sets the same bit again.
  for (const auto& [accelerator, expected] : cases) {
    const auto got = chord(accelerator);
    ASSERT_TRUE(got.ok()) << accelerator << got.error().debug();
    EXPECT_EQ(*got, expected) << accelerator;
  }
  // Refused are an unknown key, a key before a modifier, a modifier without a key, F0 and F25, and
  // "Key" followed by two letters.
  for (const char* refused :
       {"Control+Nope", "Control+S+Alt", "Control", "Control+F25", "Alt+F0", "Control+KeyAB"}) {
    const auto got = chord(refused);
    ASSERT_FALSE(got.ok()) << refused;
    EXPECT_TRUE(got.error().is(error::Kind::Invalid)) << refused;
  }
}

// The presses a Shortcuts reported, waited for in order.
class Presses {
 public:
  // The handler keeps a pointer to this object, so Presses must outlive the Shortcuts that calls
  // it; the tests declare it first for that order of destruction.
  Shortcuts::Pressed handler() {
    return [this](const std::string& accelerator) {
      std::lock_guard guard(lock_);
      seen_.push_back(accelerator);
      changed_.notify_all();
    };
  }
  // The presses so far, once there are at least `count`.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock guard(lock_);
    // The predicate also counts presses that came before the wait began. The wait ends only once
    // `count` is reached, so ask for no more presses than will come.
    changed_.wait(guard, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

void press(const char* keys) {
  ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + keys).c_str()), 0) << keys;
}

TEST(X11Shortcuts, APressReachesTheHandlerOnceWithLocksOnOrOff) {
  Presses presses;
  auto shortcuts = Shortcuts::open(presses.handler());
  ASSERT_TRUE(shortcuts.ok()) << shortcuts.error().debug();
  ASSERT_TRUE((*shortcuts)->grab("Control+Alt+S").ok());
  ASSERT_TRUE((*shortcuts)->grab("Control+Alt+S").ok());  // again: still one grab
  ASSERT_TRUE((*shortcuts)->grab("Shift+Super+F7").ok());
  press("ctrl+alt+s");
  // An X grab matches the exact modifier state, and a lock that is on counts as a modifier. The
  // chord must still be heard then; the second key toggles the lock back.
  press("Num_Lock ctrl+alt+s Num_Lock");
  press("Caps_Lock super+shift+F7 Caps_Lock");
  // Had the repeated grab reported a press twice, an extra "Control+Alt+S" would stand in this
  // list.
  EXPECT_EQ(presses.wait_for(3),
            (std::vector<std::string>{"Control+Alt+S", "Control+Alt+S", "Shift+Super+F7"}));

  // Released, it is no longer heard: the next press heard is the other one's.
  (*shortcuts)->release("Control+Alt+S");
  (*shortcuts)->release("Control+Alt+X");  // never grabbed: nothing happens
  // The released chord is pressed first: if it were still heard, it would be the fourth entry.
  press("ctrl+alt+s super+shift+F7");
  EXPECT_EQ(presses.wait_for(4).back(), "Shift+Super+F7");
}

TEST(X11Shortcuts, AShortcutHeldByAnotherClientIsNotRegistered) {
  Presses presses;
  // Each Shortcuts acts as a client of its own, and X lets only one client hold a given grab.
  auto other = Shortcuts::open(presses.handler());
  auto ours = Shortcuts::open(presses.handler());
  ASSERT_TRUE(other.ok() && ours.ok());
  ASSERT_TRUE((*other)->grab("Control+Alt+K").ok());
  const auto refused = (*ours)->grab("Control+Alt+K");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is(error::Kind::Io));
  EXPECT_EQ(refused.error().text(), "not registered: \"Control+Alt+K\" is held by another program");
  // Once the other client lets go, it is ours to take.
  (*other)->release("Control+Alt+K");
  EXPECT_TRUE((*ours)->grab("Control+Alt+K").ok());
}

TEST(X11Shortcuts, NoShortcutIsRegisteredWithoutX11) {
  Presses presses;
  const auto shortcuts = Shortcuts::open(presses.handler(), ":4711");
  ASSERT_FALSE(shortcuts.ok());
  EXPECT_TRUE(shortcuts.error().is(error::Kind::Io));
}

}  // namespace
}  // namespace kimbet::platform::x11
