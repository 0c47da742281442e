/*
 * Carries out what the desktop reports and steers how the application ends. exit_requested holds
 * an exit back, sets quitting_ and tells the pages; from then on a window whose page is lost is
 * closed through close_here as part of the quit. exit belongs after the loop: it stops the
 * conversion workers, seals the histories and closes telemetry, in that order. Steps that work on
 * the engine are skipped until attach has set it, while windows can be closed without it.
 */
#include "main/run_events.h"

#include "commands/windows.h"
#include "conversion_jobs/jobs.h"
#include "engine/history.h"
#include "main/configuration.h"
#include "session/windows.h"
#include "support/diagnostics.h"
#include "support/percent.h"
#include "telemetry/service.h"

namespace kimbet::main {
std::optional<std::filesystem::path> opened_path(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  // Cut before the decoding, so an encoded "%3F" or "%23" stays part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with("/")) return std::nullopt;
  return std::filesystem::path(support::percent_decode(rest));
}

RunEvents::RunEvents(AppHandle& app, OpenRequests open_requests)
    : app_(app), open_requests_(std::move(open_requests)) {}

void RunEvents::attach(std::shared_ptr<Engine> engine) {
  engine_ = std::move(engine);
}

void RunEvents::ready() {
  if (!engine_) return;
  if (const Status restored = commands::restore_windows(*engine_); !restored.ok()) {
    support::diagnose("Session restore: {}", restored.error().display());
  }
}

void RunEvents::opened(const std::vector<std::string>& urls) {
  {
    // The lock ends with this block, before the window is asked to take the focus.
    auto pending = open_requests_->lock();
    for (const std::string& url : urls) {
      auto path = opened_path(url);
      if (!path) continue;
      // Taking an error code keeps is_directory from throwing; a path that cannot be looked up is
      // passed on as a file.
      std::error_code unknown;
      if (std::filesystem::is_directory(*path, unknown)) *path /= "";
      pending->push_back(std::move(*path));
    }
  }
  if (app_.windows().has("main")) app_.windows().focus("main");
}

void RunEvents::focused(std::string_view label) {
  if (label.starts_with("shot-") || !engine_) return;
  engine_->coordinator.with([&](auto& coordinator) { coordinator.focused = std::string(label); });
}

void RunEvents::close_requested(std::string_view label) {
  if (app_.page_alive(label)) {
    app_.emit_to(label, kCloseEvent, nullptr);
  } else {
    close_here(std::string(label), quitting_);
  }
}

void RunEvents::page_gone(std::string_view label) {
  if (quitting_) close_here(std::string(label), true);
}

bool RunEvents::exit_requested(std::optional<int> code) {
  // Conversions end now, while the loop still runs to end the printing they wait for;
  // exit() waits for their workers.
  if (engine_) conversion_jobs::cancel_all(*engine_);
  if (code == configuration::kRestartCode) return true;
  if (app_.web_view_count() == 0) return true;
  app_.hold_exit();
  // Set before the loop below, so that a page lost from here on has its window closed by
  // page_gone.
  quitting_ = true;
  for (const std::string& label : app_.windows().labels()) {
    if (!app_.page_alive(label)) close_here(label, true);
  }
  app_.emit(kQuitEvent, nullptr);
  return false;
}

void RunEvents::exit() {
  if (!engine_) return;
  // A conversion worker holds the engine: it must be gone before the engine ends.
  if (!conversion_jobs::stop_all(*engine_, conversion_jobs::kQuitWait,
                                 [this] { app_.run_pending(); }))
    support::diagnose("Quit: conversion jobs still running after {} s",
                      conversion_jobs::kQuitWait.count());
  // Reached even when the wait above ran out, so the histories are sealed in either case.
  engine::seal_all(*engine_);
  if (const auto telemetry = engine_->telemetry.get()) telemetry->exit();
}

void RunEvents::close_here(const std::string& label, bool quitting) {
  // Other windows, and any window before attach, are destroyed without going through
  // commands::close_window.
  if (!session::desktop::document_window(label) || !engine_) {
    (void)app_.windows().destroy(label);
    return;
  }
  if (const Status closed = commands::close_window(engine_, label, quitting); !closed.ok()) {
    support::diagnose("Closing {}: {}", label, closed.error().display());
    // A window that cannot answer must not keep the application from ending.
    (void)app_.windows().destroy(label);
  }
}

}  // namespace kimbet::main
