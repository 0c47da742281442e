// The publish arms: the destinations offered. The operation checks the window's ownership
// itself, inside its snapshot of the document.

#include "commands/arms.h"
#include "publish/pipeline/presets.h"

namespace kimbet::commands::arms {

Reply<Request::PublishPresets> run(const Call& call, Request::PublishPresets request) {
  return publish::pipeline::presets(*call.engine, call.window, request.id);
}

}  // namespace kimbet::commands::arms
