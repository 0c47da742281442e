/*
 * Turns accelerators such as "Ctrl+Shift+A" into key grabs on the root window and reports their
 * presses from a listener thread. Callers and listener share one connection, and `lock_` guards
 * both its use for grabs and events and the table of grabs. Whoever changes the table then writes
 * to a pipe, because the listener sleeps in poll without the lock and has to be told to look at
 * Xlib's queue again. Presses are matched under the lock but delivered after it is dropped.
 */
#include "platform/x11/shortcuts.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <set>
#include <vector>

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace kimbet::platform::x11 {
namespace {

// Compares without regard to case. The casts matter: std::tolower is undefined for a negative
// char.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A number written with digits only; none for anything else.
std::optional<unsigned> number(std::string_view digits) {
  // Two digits at most keep the value below 100, so the sum cannot overflow.
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

struct Named {
  std::string_view name;
  KeySym key;
};

constexpr std::array kNamedKeys{
    Named{"Space", XK_space},
    Named{"Enter", XK_Return},
    Named{"Tab", XK_Tab},
    Named{"Escape", XK_Escape},
    Named{"Backspace", XK_BackSpace},
    Named{"Delete", XK_Delete},
    Named{"Insert", XK_Insert},
    Named{"Home", XK_Home},
    Named{"End", XK_End},
    Named{"PageUp", XK_Page_Up},
    Named{"PageDown", XK_Page_Down},
    Named{"ArrowUp", XK_Up},
    Named{"ArrowDown", XK_Down},
    Named{"ArrowLeft", XK_Left},
    Named{"ArrowRight", XK_Right},
    Named{"PrintScreen", XK_Print},
    Named{"Pause", XK_Pause},
    Named{"ScrollLock", XK_Scroll_Lock},
    Named{"NumpadEnter", XK_KP_Enter},
};

// Letters give the lower-case key symbol, whatever their case in the name, since Shift is a
// modifier of the chord and not part of the key: "A", "a" and "KeyA" are all XK_a.
std::optional<KeySym> key_named(std::string_view name) {
  const auto letter_or_digit = [](char c) -> std::optional<KeySym> {
    if (std::isalpha(static_cast<unsigned char>(c)))
      return XK_a + (std::tolower(static_cast<unsigned char>(c)) - 'a');
    if (std::isdigit(static_cast<unsigned char>(c))) return XK_0 + (c - '0');
    return std::nullopt;
  };
  if (name.size() == 1) return letter_or_digit(name[0]);
  if (name.size() == 4 && same(name.substr(0, 3), "Key") &&
      std::isalpha(static_cast<unsigned char>(name[3])))
    return letter_or_digit(name[3]);
  if (name.size() == 6 && same(name.substr(0, 5), "Digit")) return letter_or_digit(name[5]);
  if (name.size() == 7 && same(name.substr(0, 6), "Numpad") &&
      std::isdigit(static_cast<unsigned char>(name[6])))
    return XK_KP_0 + (name[6] - '0');
  // "F12" becomes XK_F1 + 11; "F0" and "F25" fall through to the table and are unknown. A lone "F"
  // was taken as a letter above.
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f'))
    if (const auto n = number(name.substr(1)); n && *n >= 1 && *n <= 24) return XK_F1 + (*n - 1);
  for (const auto& [known, key] : kNamedKeys)
    if (same(name, known)) return key;
  return std::nullopt;
}

// The modifier bit that a key (Num Lock, Super) is mapped to; `fallback` when none is.
unsigned int mask_of(Display* display, KeySym key, unsigned int fallback) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned int mask = 0;
  // A key that the keyboard lacks has code 0, which also fills the unused places of the map and
  // would match them.
  if (map && code) {
    // The map has eight rows of `max_keypermod` codes, and the row number is the bit number: a key
    // found in row 4 gives 1 << 4, which is Mod2Mask.
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
      for (int i = 0; i < map->max_keypermod; ++i)
        if (map->modifiermap[modifier * map->max_keypermod + i] == code) mask = 1u << modifier;
  }
  if (map) XFreeModifiermap(map);
  return mask ? mask : fallback;
}

// Leaves out the mouse buttons and the keyboard group, which an event's state carries too and
// which must not keep a chord from matching.
constexpr unsigned int kAllModifiers =
    ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

}  // namespace

Result<Chord> chord(std::string_view accelerator) {
  Chord chord;
  std::optional<KeySym> key;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = accelerator.find('+', start);
    // For the last part `plus` is npos, and the oversized length is cut to the end of the text.
    // "Ctrl+" thus ends in an empty part, refused as an unknown key.
    const std::string_view part = accelerator.substr(start, plus - start);
    if (key)
      return error::Error::invalid("the key must come last in \"" + std::string(accelerator) +
                                   "\"");
    if (same(part, "Control") || same(part, "Ctrl")) {
      chord.modifiers |= ControlMask;
    } else if (same(part, "Alt")) {
      chord.modifiers |= Mod1Mask;
    } else if (same(part, "Shift")) {
      chord.modifiers |= ShiftMask;
    } else if (same(part, "Super")) {
      chord.modifiers |= Mod4Mask;
    } else if (!(key = key_named(part))) {
      return error::Error::invalid("unknown key \"" + std::string(part) + "\"");
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Reached with modifiers alone, as in "Ctrl+Shift".
  if (!key) return error::Error::invalid("no key in \"" + std::string(accelerator) + "\"");
  chord.key = *key;
  return chord;
}

Result<std::unique_ptr<Shortcuts>> Shortcuts::open(Pressed pressed, const std::string& display) {
  Connection connection = KIMBET_TRY(Connection::open(display));
  int wake[2];
  // Non-blocking at both ends: draining stops when the pipe is empty, and a wake never waits on a
  // full one while its caller holds the lock.
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return error::Error::from_errno(errno);
  return std::unique_ptr<Shortcuts>(new Shortcuts(std::move(connection), std::move(pressed), wake));
}

Shortcuts::Shortcuts(Connection connection, Pressed pressed, int wake[2])
    : connection_(std::move(connection)),
      pressed_(std::move(pressed)),
      wake_read_(wake[0]),
      wake_write_(wake[1]) {
  // A key held down repeats as presses without releases between them, which `listen` drops.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(connection_.display(), True, &detectable);
  // Started last, as the thread uses the connection and the pipe at once.
  listener_ = std::thread([this] { listen(); });
}

Shortcuts::~Shortcuts() {
  // The flag is set before the wake so that the listener sees it on its next round, and the pipe
  // is closed only after the join, since the thread polls it until then.
  stopping_ = true;
  wake();
  listener_.join();
  close(wake_read_);
  close(wake_write_);
}

std::optional<Shortcuts::Grab> Shortcuts::grab_of(const Chord& chord) const {
  Display* display = connection_.display();
  const KeyCode code = XKeysymToKeycode(display, chord.key);
  if (!code) return std::nullopt;
  // In a chord Mod4Mask just stands for Super; here it is exchanged for the bit that this keyboard
  // maps Super to.
  unsigned int modifiers = chord.modifiers & ~Mod4Mask;
  if (chord.modifiers & Mod4Mask) modifiers |= mask_of(display, XK_Super_L, Mod4Mask);
  return Grab{code, modifiers};
}

// Both callers hold `lock_`.
void Shortcuts::ungrab(const Grab& grab) {
  Display* display = connection_.display();
  const unsigned int num_lock = mask_of(display, XK_Num_Lock, Mod2Mask);
  ErrorTrap trap(display);
  for (const unsigned int locks : {0u, unsigned{LockMask}, num_lock, LockMask | num_lock})
    XUngrabKey(display, grab.code, grab.modifiers | locks, connection_.root());
  trap.sync();
}

// Spelled out: Xlib's headers, included here, make `Status` a macro.
Result<void> Shortcuts::grab(std::string_view accelerator) {
  const Chord wanted = KIMBET_TRY(chord(accelerator));
  std::lock_guard guard(lock_);
  if (grabs_.contains(accelerator)) return {};
  const auto grab = grab_of(wanted);
  if (!grab)
    return error::Error::io("not registered: the keyboard has no key for \"" +
                            std::string(accelerator) + "\"");
  Display* display = connection_.display();
  const unsigned int num_lock = mask_of(display, XK_Num_Lock, Mod2Mask);
  int refused = 0;
  {
    ErrorTrap trap(display);
    // The server compares modifiers exactly, so a grab without the locks would miss a press made
    // with Caps Lock on. With Num Lock on Mod2Mask the four variants add 0, 0x2, 0x10 and 0x12.
    for (const unsigned int locks : {0u, unsigned{LockMask}, num_lock, LockMask | num_lock})
      XGrabKey(display, grab->code, grab->modifiers | locks, connection_.root(), False,
               GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues a request; a refusal shows up once the server has answered.
    refused = trap.sync();
  }
  if (refused != 0) {
    // Some of the four may have been taken before the refusal.
    ungrab(*grab);
    wake();
    return error::Error::io("not registered: \"" + std::string(accelerator) + "\" is " +
                            (refused == BadAccess ? std::string("held by another program")
                                                  : "refused: " + error_text(display, refused)));
  }
  // Entered only when all four variants were granted, so the listener never matches a refused
  // chord.
  grabs_.emplace(std::string(accelerator), *grab);
  wake();
  return {};
}

void Shortcuts::release(std::string_view accelerator) {
  std::lock_guard guard(lock_);
  const auto found = grabs_.find(accelerator);
  if (found == grabs_.end()) return;
  ungrab(found->second);
  grabs_.erase(found);
  wake();
}

void Shortcuts::listen() {
  Display* display = connection_.display();
  std::set<KeyCode> down;
  while (!stopping_) {
    std::vector<std::string> presses;
    {
      std::lock_guard guard(lock_);
      const unsigned int locks = LockMask | mask_of(display, XK_Num_Lock, Mod2Mask);
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyRelease) {
          // Without this the next press of the key would pass for a repeat and be dropped.
          down.erase(static_cast<KeyCode>(event.xkey.keycode));
          continue;
        }
        if (event.type != KeyPress) continue;
        const auto code = static_cast<KeyCode>(event.xkey.keycode);
        if (!down.insert(code).second) continue;  // a repeat of a key held down
        // Ctrl with Num Lock on arrives as 0x14; without the lock bits 0x12 it is 0x4, the
        // ControlMask stored in the grab.
        const unsigned int modifiers = event.xkey.state & kAllModifiers & ~locks;
        for (const auto& [accelerator, grab] : grabs_)
          if (grab.code == code && grab.modifiers == modifiers) presses.push_back(accelerator);
      }
    }
    // Runs on this thread, so a slow handler delays later presses but does not keep the lock from
    // `grab` and `release`. The names are copies and outlast a release made meanwhile.
    for (const std::string& accelerator : presses) pressed_(accelerator);
    // Waits without the lock; a grab, which may read events into Xlib's queue while it waits
    // for the server, wakes it to look there.
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if (watched[1].revents & POLLIN) {
      char drained[64];
      // A full buffer may mean that more is waiting: 100 bytes are read as 64 and then 36, which
      // ends the loop. Any number of wakes thus costs one round.
      while (read(wake_read_, drained, sizeof drained) == sizeof drained) {
      }
    }
  }
}

// The byte's value is never looked at. On a full pipe the write fails and is dropped, which loses
// nothing, as the unread bytes already wake the listener.
void Shortcuts::wake() {
  const char byte = 0;
  while (write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace kimbet::platform::x11
