// The window session and readiness arms, and the Engine's side of closing and restoring
// windows.

#include "commands/windows.h"

#include "commands/arms.h"
#include "commands/execute.h"
#include "config/store.h"
#include "conversion_jobs/jobs.h"
#include "engine/documents.h"
#include "engine/watching.h"
#include "filesystem/write.h"
#include "history/record.h"
#include "screenshot_requests/requests.h"
#include "session/store.h"
#include "session/windows.h"
#include "support/diagnostics.h"
#include "support/json_text.h"
#include "support/utf8.h"

namespace kimbet::commands {

Status close_window(const std::shared_ptr<Engine>& engine, std::string_view label, bool quitting) {
  const session::desktop::Closing closing{
      [&] { return session::store::remove_window(engine->database, label); },
      [&]() -> Status {
        KIMBET_TRY(execute(engine, label, Request{Request::WindowClosed{}}));
        return {};
      },
      [&] { screenshot::cancel(*engine); }};
  return session::desktop::close_window(*engine->services.windows, label, quitting, closing);
}

Status restore_windows(Engine& engine) {
  const config::Settings settings = KIMBET_TRY(config::store::settings(engine.database));
  if (!settings.restore_session) return {};
  const auto sessions = KIMBET_TRY(session::store::window_sessions(engine.database));
  return session::desktop::restore(*engine.services.windows, sessions);
}

namespace arms {

Reply<Request::WindowSession> run(const Call& call, Request::WindowSession) {
  // A page asks this once, first of all as it starts: the jobs left by the window's page
  // before it (reloaded, or its web process gone) are nobody's now. The readiness request
  // comes too late for this, after the page has reopened its tabs and may have started jobs.
  call.engine->ai_jobs.release_window(call.window);
  conversion_jobs::close_window(*call.engine, call.window);
  const auto sessions = KIMBET_TRY(session::store::window_sessions(call.engine->database));
  for (const session::WindowSnapshot& snapshot : sessions) {
    if (snapshot.id == call.window) return snapshot;
  }
  return std::nullopt;
}

Reply<Request::SaveWindow> run(const Call& call, Request::SaveWindow request) {
  // A window stores only its own session, whatever id the page sent.
  request.snapshot.id = std::string(call.window);
  return session::store::save_window(call.engine->database, request.snapshot);
}

Reply<Request::OpenedFiles> run(const Call& call, Request::OpenedFiles) {
  Engine& engine = *call.engine;
  std::vector<std::string> paths;
  // The coordinator lock is held throughout and taken before the pending-open lock.
  auto coordinator = engine.coordinator.lock();
  std::vector<std::filesystem::path> taken = coordinator->drain(call.window);
  if (coordinator->focused == call.window && engine.open_requests) {
    auto pending = engine.open_requests->lock();
    taken.insert(taken.end(), std::make_move_iterator(pending->begin()),
                 std::make_move_iterator(pending->end()));
    pending->clear();
  }
  for (const std::filesystem::path& path : taken) {
    // A path the reply cannot carry is dropped alone; the others taken here are answered.
    if (!support::utf8::valid(path.native())) {
      support::diagnose("Opened files: skipped {}: path contains invalid UTF-8 characters",
                        support::utf8::path_text(path));
      continue;
    }
    paths.push_back(path.native());
  }
  return paths;
}

Reply<Request::Ready> run(const Call& call, Request::Ready) {
  const platform::Services& services = call.engine->services;
  const replies::Readiness reply{services.clock->since_start_ms()};
  if (const auto metrics = services.environment->get("KIMBET_STARTUP_METRICS");
      metrics && !metrics->empty()) {
    const std::string text = support::json::compact(replies::ReadinessReply::value(reply));
    KIMBET_TRY(filesystem::atomic_write(*metrics, text, false));
  }
  return reply;
}

Reply<Request::WindowClosed> run(const Call& call, Request::WindowClosed) {
  Engine& engine = *call.engine;
  engine.ai_jobs.release_window(call.window);
  conversion_jobs::close_window(engine, call.window);
  // Pictures and failed saves for a window that is gone would wait for ever.
  (void)engine.shots.take(call.window);
  const std::vector<std::string> owned = engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.documents(call.window); });
  for (const std::string& id : owned) {
    if (auto document = engine.document(id); document.ok()) {
      auto locked = (*document)->lock();
      const std::string text = locked->text.to_string();
      history::seal_document(engine.database, *engine.services.clock,
                             kimbet::engine::history_view(*locked, text), std::nullopt);
    }
    forget_document(engine, id);
  }
  kimbet::engine::close_workspace(engine, call.window);
  kimbet::engine::refresh_watches(engine);
  return {};
}

}  // namespace arms
}  // namespace kimbet::commands
