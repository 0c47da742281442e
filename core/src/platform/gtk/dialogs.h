#pragma once
// The file dialogs of the pages ("plugin:dialog|open", "plugin:dialog|save"): the desktop's
// own chooser, shown over the calling window without blocking the loop. Options: "title",
// "defaultPath", "multiple", "directory", "filters" ([{name, extensions}]). Open answers a
// path, a list of paths with "multiple", or null when cancelled; save answers a path or null.

#include "main/router.h"
#include "platform/gtk/web_views.h"

namespace kimbet::platform::gtk {

void add_dialog_commands(main::Router& router, WebViews& views);

}  // namespace kimbet::platform::gtk
