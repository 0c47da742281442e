// The arms that ask the desktop: showing the themes folder, and the default application.

#include "commands/arms.h"
#include "engine/watching.h"
#include "filesystem/folders.h"
#include "support/utf8.h"

namespace kimbet::commands::arms {

// The themes folder is made as private as the data folder it lives in, so a folder the
// writer asks to see is never the one readable by other users.
Reply<Request::RevealThemes> run(const Call& call, Request::RevealThemes) {
  const std::filesystem::path folder = call.engine->data / "themes";
  KIMBET_TRY(filesystem::private_folder(folder));
  kimbet::engine::refresh_watches(*call.engine);  // a folder just made again is watched again
  call.engine->services.opener->reveal(folder);
  if (!support::utf8::valid(folder.native()))
    return error::Error::invalid("path contains invalid UTF-8 characters");
  return folder;
}

Reply<Request::DefaultApp> run(const Call& call, Request::DefaultApp) {
  return call.engine->services.default_app->status();
}

Reply<Request::SetDefaultApp> run(const Call& call, Request::SetDefaultApp) {
  return call.engine->services.default_app->make_default();
}

Reply<Request::SetTextDefaultApp> run(const Call& call, Request::SetTextDefaultApp) {
  return call.engine->services.default_app->make_text_default();
}

}  // namespace kimbet::commands::arms
