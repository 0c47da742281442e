#pragma once
// Files dragged onto a window reach its page as the app's own events, not as the page's
// drop events (which would carry file contents and no paths). Positions are the pointer
// in the web view, in physical pixels:
//   "kimbet://drag-enter" {paths, position: {x, y}}   the drag came in
//   "kimbet://drag-over"  {position}                  it moved
//   "kimbet://drag-drop"  {paths, position}           the files were dropped
//   "kimbet://drag-leave" null                        it went away without a drop
// paths are the local files of the drag (other addresses are left out). Drags of text or
// of anything else that carries no files stay the page's own.

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kimbet::desktop {

// Sends one event to the page.
using DropEmit = std::function<void(std::string_view event, const nlohmann::json& payload)>;

// Takes the file drops of `view` for as long as it lives.
void take_file_drops(GtkWidget* view, DropEmit emit);

}  // namespace kimbet::desktop
