#pragma once
// The desktop application on GTK: one GtkApplication (single instance under the
// identifier: a second launch hands its files to the first), the web context with the
// app's scheme, the windows and pages, and the shell's logic (routing, run events) wired
// to the toolkit's signals: startup builds "main" and the Engine, "open" queues files,
// Ctrl+Q and SIGTERM ask for an exit, a relaunch starts the program again after it ended.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "desktop/main_thread.h"
#include "desktop/menus.h"
#include "desktop/shots.h"
#include "desktop/web_views.h"
#include "main/app_handle.h"
#include "main/desktop.h"
#include "main/embedded/resolver.h"
#include "main/router.h"
#include "main/run_events.h"
#include "main/start.h"
#include "support/pool.h"

namespace kimbet::desktop {

struct Options {
  bool automation = false;  // WebDriver may drive the windows
  // The desktop entry's action to run, in the instance already running when there is one:
  // "new-window" or "new-document"; empty for none.
  std::string action;
  main::ExtraCommands extra;
};

class Application final : public main::AppHandle, public main::Launch, public PageEvents {
 public:
  // `argv` (without the options) is what the toolkit parses: file arguments.
  Application(int argc, char** argv, Options options);
  ~Application() override;

  // main::Launch
  void quiet_text_checking() override;
  Status build(const main::Beginning& beginning) override;
  int run() override;

  // main::AppHandle
  platform::WindowHost& windows() override { return *views_; }
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const nlohmann::json& payload) override;
  std::shared_ptr<platform::Channel> channel(std::string_view label, std::uint64_t id) override {
    return views_->channel(label, id);
  }
  std::size_t web_view_count() override { return views_->count(); }
  bool page_alive(std::string_view label) override { return views_->page_alive(label); }
  // Nothing to do: the loop only ends through quit(), which a held exit never reaches.
  void hold_exit() override {}
  void run_pending() override {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  std::optional<std::filesystem::path> user_data_folder() override;

  // PageEvents
  void invoke(main::Invoke invoke) override { router_->route(std::move(invoke)); }
  void close_requested(std::string_view label) override { events_->close_requested(label); }
  void page_gone(std::string_view label) override { events_->page_gone(label); }
  void focused(std::string_view label) override { events_->focused(label); }

  // Asks for an exit (Ctrl+Q, SIGTERM, a relaunch with the restart code) and ends the
  // loop when the run events let it through.
  void request_exit(std::optional<int> code);
  // Ends the loop now and starts the program again once it has ended.
  void relaunch();

 private:
  struct Callbacks;
  void startup();
  // Before the toolkit registers the application: hands the action of the options to the
  // instance already running; false when there is none or this one is the first, which
  // then runs it itself.
  bool hand_over_action();
  // The document window a desktop action acts in: the active one, else "main", else any.
  std::string front_window();

  int argc_;
  char** argv_;
  Options options_;
  std::chrono::steady_clock::time_point started_;
  OpenRequests open_requests_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::optional<main::embedded::Resolver> assets_;
  MainThread main_;
  support::Pool pool_;
  std::shared_ptr<WebViews> views_;
  std::unique_ptr<FrameScheme> frames_;
  std::unique_ptr<MenuBars> menus_;
  std::unique_ptr<main::Router> router_;
  std::unique_ptr<main::RunEvents> events_;
  int status_ = 0;
  bool relaunch_ = false;
};

}  // namespace kimbet::desktop
