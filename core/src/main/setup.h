#pragma once
// The setup hook: the one Engine of the process, built on the user's data folder once the
// toolkit's loop is ready, with the services that live beside it.

#include <filesystem>
#include <memory>

#include "engine/engine.h"
#include "error/result.h"
#include "main/app_handle.h"
#include "platform/services.h"

namespace kimbet::main {

// The application's data folder: the user's data folder and the identifier,
// "<data home>/app.kimbet.desktop". Io "no user data folder" when the desktop has none.
// The folder is not created here.
Result<std::filesystem::path> data_folder(AppHandle& app);

// Builds the Engine on the data folder with `open_requests` and `services`, then starts
// the daily history thinning and usage telemetry. Fails with data_folder's error or the Engine's.
Result<std::shared_ptr<Engine>> setup(AppHandle& app, OpenRequests open_requests,
                                      platform::Services services);

}  // namespace kimbet::main
