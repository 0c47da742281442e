/*
 * Runs GLib's default main context on the calling thread, either while a worker thread does
 * blocking work or until a condition holds.
 */
#include "webkit/main_loop.h"

#include <glib.h>

#include <thread>

namespace kimbet::tests {

void run_main_loop_during(const std::function<void()>& work) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::thread worker([&] {
    work();
    // The quit is queued on the loop rather than called by the worker, so work that ends before
    // the loop has started still stops it.
    g_idle_add(
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop);
  });
  g_main_loop_run(loop);
  worker.join();
  g_main_loop_unref(loop);
}

void run_main_loop_until(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace kimbet::tests
