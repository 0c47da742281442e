#pragma once
// screenshot::memory::Memory: the host that runs the whole screenshot flow inside the
// process. It touches no window, clipboard, screen or shortcut: it answers from settings
// fixed when it is made and writes down every call, for reading back. Its one effect
// outside the process is `save`, which writes a real file when a folder is set. It is the
// service's host until the desktop installs its own, and the headless driver's.
//
// Its settings and its record each have a lock of their own; no call holds both.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screenshot/host.h"
#include "support/ranked_mutex.h"

namespace kimbet::screenshot::memory {

struct Settings {
  std::vector<Window> windows = {};                  // every capture's windows
  std::vector<std::string> taken = {};               // accelerators that registering refuses
  std::optional<std::filesystem::path> folder = {};  // where saves go; none: as if cancelled
  std::optional<Shot> frame = {};                    // the one display captured; none: no display
  Permission permission = Permission::Granted;
  bool full = false;  // every save fails as on a full disk
  // False where no global shortcut exists (the desktop until it has its own host): every
  // registration is refused.
  bool shortcuts = true;
};

// The calls received, in order.
struct Record {
  std::vector<std::uint64_t> prepared = {};  // the generation of each prepare
  std::vector<std::size_t> reveals = {};     // the monitor of each reveal
  std::vector<bool> hides = {};              // the return_focus of each hide
  std::vector<std::string> saves = {};       // the name of each save, failed ones too
  std::vector<std::string> delivered = {};   // the window of each deliver
  // Accelerators registered and not unregistered since, in order; repeats kept.
  std::vector<std::string> registered = {};
  std::optional<std::string> copied = {};  // the last PNG copied
  std::uint64_t captures = 0;
};

class Memory final : public Host {
 public:
  explicit Memory(Settings settings = {});

  // A copy of the record as it is now.
  Record record() const;

  Permission permission() override;
  // Counts the call; the frame setting when set (else no display) and the windows.
  Result<Captured> capture() override;
  Status prepare(std::span<const Monitor> monitors, std::uint64_t generation) override;
  void reveal(std::size_t monitor) override;
  void hide(bool return_focus) override;
  Status copy(std::string_view png) override;
  // Records the name, then: Io "No space left on device" when `full`; none without a
  // folder; Io for a name that is not one plain file name (empty, ".", "..", or holding
  // "/" or NUL), which would write outside the folder; else creates the folder with its
  // parents and writes the file `name` in it (replacing one there), answering its path.
  // Failures of the folder or the file are Io with the system's text.
  Result<std::optional<std::filesystem::path>> save(std::string_view png,
                                                    std::string_view name) override;
  void deliver(std::string_view window) override;
  // Refuses every accelerator without `shortcuts` (Invalid "no global shortcuts here"), and
  // one listed in `taken` (Invalid "{accelerator} is taken"), recording nothing; else
  // appends it to the registered list.
  Status register_shortcut(std::string_view accelerator) override;
  // Removes every registered entry equal to the accelerator.
  void unregister_shortcut(std::string_view accelerator) override;

 private:
  mutable support::Locked<Settings, support::Rank::kLeaf> settings_;
  mutable support::Locked<Record, support::Rank::kLeaf> record_;
};

}  // namespace kimbet::screenshot::memory
