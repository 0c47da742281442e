/*
 * Remembers the constructing thread and queues work from any thread onto GLib's default main
 * context.
 */
#include "desktop/main_thread.h"

#include <glib.h>

namespace kimbet::desktop {

MainThread::MainThread() : id_(std::this_thread::get_id()) {}

bool MainThread::current() const {
  return std::this_thread::get_id() == id_;
}

void MainThread::post(std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  // Sources of one priority run in the order they were added. The last callback frees `held` even
  // when the source is removed without having run.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kimbet::desktop
