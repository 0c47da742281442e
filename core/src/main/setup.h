#pragma once
// The setup hook: the one Engine of the process, built on the user's data folder once the
// toolkit's loop is ready, with the services that live beside it.

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "error/result.h"
#include "main/app_handle.h"
#include "platform/services.h"
#include "screenshot/desktop/shell.h"

namespace kimbet::main {

// The application's data folder: the user's data folder and the identifier,
// "<data home>/app.kimbet.desktop". Io "no user data folder" when the desktop has none.
// The folder is not created here.
Result<std::filesystem::path> data_folder(AppHandle& app);

// What the desktop gives screenshots: the toolkit's part of their host, and a way to run
// work off the thread that heard the capture shortcut.
struct Screenshots {
  std::shared_ptr<screenshot::desktop::Shell> shell;  // none: no desktop host
  std::function<void(std::function<void()>)> run_elsewhere;
};

// Builds the Engine on the data folder with `open_requests` and `services`, then starts
// the daily history thinning and usage telemetry. On an X11 session given a shell, the
// screenshot service gets the desktop host, whose shortcut presses toggle a capture through
// `run_elsewhere` (logged "hotkey {accelerator} pressed", a failure "hotkey failed: {}" and
// on standard error); elsewhere its host permits no capture and registers no shortcut.
// Fails with data_folder's error or the Engine's.
Result<std::shared_ptr<Engine>> setup(AppHandle& app, OpenRequests open_requests,
                                      platform::Services services,
                                      const Screenshots& screenshots = {});

}  // namespace kimbet::main
