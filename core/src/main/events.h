#pragma once
// The event commands of the pages ("plugin:event|..."): a page sends an event to every
// page or to one window's page; listening is kept by each page itself, which receives
// every event sent its way and hands it to its own listeners.

#include "main/app_handle.h"
#include "main/router.h"

namespace kimbet::main {

// Adds emit {event, payload}, emit_to {target, event, payload}, listen {event, handler}
// (answers the page's handler id) and unlisten. A missing or non-text "event" or "target"
// is refused with "invalid args `<key>` for command `<name>`".
void add_event_commands(Router& router, AppHandle& app);

}  // namespace kimbet::main
