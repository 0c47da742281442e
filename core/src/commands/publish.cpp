// The publish arms. Each operation checks the window's ownership itself, inside its
// snapshot of the document.

#include "commands/arms.h"
#include "publish/long_image/long_image.h"
#include "publish/pipeline/presets.h"
#include "publish/pipeline/requests.h"
#include "publish/site/write.h"
#include "publish/test_kit/kit.h"

namespace kimbet::commands::arms {

// The window is handed on because the operation, not this arm, compares it with the document's
// owner.
Reply<Request::PublishPresets> run(const Call& call, Request::PublishPresets request) {
  return publish::pipeline::presets(*call.engine, call.window, request.id);
}

// The operation gets a plain reference to the engine, which the caller's shared pointer keeps
// alive until the arm returns.
Reply<Request::PublishPreview> run(const Call& call, Request::PublishPreview request) {
  return publish::pipeline::preview(*call.engine, call.window, request.options);
}

// Takes the same options as the preview, so a page can send one set to both.
Reply<Request::PublishCopy> run(const Call& call, Request::PublishCopy request) {
  return publish::pipeline::copy(*call.engine, call.window, request.options);
}

// The picture is named by its document and its `src` together, as in the Image arm.
Reply<Request::ClipboardImage> run(const Call& call, Request::ClipboardImage request) {
  return publish::pipeline::clipboard_image(*call.engine, call.window, request.id, request.src);
}

// No window owns the kit's fixture: it works while no document is open.
Reply<Request::PublishTestKit> run(const Call& call, Request::PublishTestKit request) {
  return publish::test_kit::write(*call.engine, request.options, request.folder);
}

Reply<Request::PublishSiteWrite> run(const Call& call, Request::PublishSiteWrite request) {
  return publish::site::write(*call.engine, call.window, request.options, request.site);
}

// The preview and the save below take the same two sets of options, and the save adds the folder
// to write to. A new option belongs in both calls, or the saved image could differ from the one
// previewed.
Reply<Request::PublishLongImage> run(const Call& call, Request::PublishLongImage request) {
  return publish::long_image::preview(*call.engine, call.window, request.options,
                                      request.long_options);
}

Reply<Request::PublishLongImageSave> run(const Call& call, Request::PublishLongImageSave request) {
  return publish::long_image::save(*call.engine, call.window, request.options, request.long_options,
                                   request.folder);
}

}  // namespace kimbet::commands::arms
