#pragma once
// The updater's page commands, "plugin:updater|check" and
// "plugin:updater|download_and_install" (their arguments and answers: updater/updater.h),
// run on the request pool so that a slow release host holds up no window.
// download_and_install tells its progress on the page's channel "onEvent", when given, one
// JSON text a step:
//   {"event":"Started","data":{"contentLength":<bytes or null>}}  before the first piece
//   {"event":"Progress","data":{"chunkLength":<bytes>}}           for every piece
//   {"event":"Finished"}                                          at the end
// (only "Finished" when the index offers nothing newer: nothing is downloaded).
// A failure rejects the call with the error's JSON value; the program stays as it was.

#include <filesystem>

#include "main/app_handle.h"
#include "main/router.h"
#include "support/pool.h"
#include "updater/updater.h"

namespace kimbet::main {

// Adds both commands, which ask `config`'s release index and replace `program`.
void add_updater_commands(Router& router, AppHandle& app, support::Pool& pool,
                          updater::Config config, std::filesystem::path program);

}  // namespace kimbet::main
