#pragma once
// The application's windows on GTK, one WebKitWebView each, as platform::WindowHost; and
// their pages: the bridge that carries a page's calls ({cmd, args} or {cmd, body} posted
// to the "kimbet" message handler, answered {"ok":...} or {"err":...}), the label script
// every page starts with, the events sent to pages (file drops among them: drops.h) and
// the pages' message channels (page_channel.h). Pages may only be the app's own:
// calls from another origin are refused, navigation away from the app is refused and no
// page opens a window.
//
// A page whose web process ends (a crash, the system's memory limit) is loaded again, told
// so by its label script, and restores the window's tabs from the core. After three such
// ends in a row, each within a minute of its page's start, it starts without them (one of
// them may be what ends it); should that page end as quickly too, the window shows a plain
// page that says the window stopped, and is loaded no more.
//
// platform::WindowHost calls may come from any thread; they run on the main thread (waited for
// unless best effort). Everything else is main-thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/page_channel.h"
#include "main/main_thread.h"
#include "main/router.h"
#include "platform/window_host.h"

namespace kimbet::desktop {

// What the windows and pages report, on the main thread.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual void invoke(main::Invoke invoke) = 0;
  virtual void close_requested(std::string_view label) = 0;
  virtual void page_gone(std::string_view label) = 0;
  virtual void focused(std::string_view label) = 0;
};

// How a page comes to start in its window: the first time, again after its web process
// ended, or again without the window's tabs after it ended quickly several times in a row.
enum class PageStart { First, Again, Safely };

// The page-side hooks of the label script: `window.__KIMBET__.label`, `.start` ("first",
// "again" or "safely", as `start`), the DOM events "kimbet-event" ({event, payload}) that
// every event sent to the page becomes, and "kimbet-channel" ({id, message}) that every
// channel message becomes.
std::string label_script(std::string_view label, PageStart start);

class WebViews final : public platform::WindowHost, public std::enable_shared_from_this<WebViews> {
 public:
  // Windows belong to `application`; pages load in `context` under `policy` by default.
  WebViews(GtkApplication* application, WebKitWebContext* context, std::string policy,
           main::MainThread& main, PageEvents& events);
  ~WebViews() override;

  bool has(std::string_view label) override;
  std::vector<std::string> labels() override;
  Status build(const platform::WindowPlan& plan) override;
  Status destroy(std::string_view label) override;
  void resize(std::string_view label, double width, double height) override;
  void move(std::string_view label, platform::Point position) override;
  void center(std::string_view label) override;
  std::vector<platform::Monitor> monitors() override;
  void unminimize(std::string_view label) override;
  void focus(std::string_view label) override;
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  Result<platform::WindowState> state(std::string_view label) override;
  Status make_overlay(std::string_view label) override;

  // Sends the event to the page of `label`, or to every page when `label` is empty.
  void emit(std::string_view label, std::string_view event, const nlohmann::json& payload);
  std::size_t count() const { return pages_.size(); }
  bool page_alive(std::string_view label) const;
  // The channel `id` of the page now loaded in `label` (page_channel.h); one for a window
  // that does not exist takes no messages.
  std::shared_ptr<platform::Channel> channel(std::string_view label, std::uint64_t id);
  // Puts `bar` above the web view of `label` in place of the menu bar it had.
  void set_menu_bar(std::string_view label, GtkWidget* bar);
  // Runs `script` in the page of `label`, when that window exists; its result is dropped.
  void run_script(std::string_view label, const std::string& script);
  // The window and the web view of `label`, or null.
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* view(std::string_view label) const;
  // The label of the window that shows `view`; empty for a view of no window of ours.
  std::string label_of(const WebKitWebView* view) const;

 private:
  struct Page {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* box = nullptr;  // the menu bar, when the page gave one, above the view
    GtkWidget* bar = nullptr;
    std::string address;   // the app's page the window shows
    bool loaded = false;   // the page finished loading and its web process runs
    bool failed = false;   // the load under way failed
    bool stopped = false;  // the plain page that says the window stopped is shown instead
    bool overlay = false;  // a screenshot overlay, whose size only its cover sets
    // The life of the page now loaded, which its channels hold; each new load replaces it.
    PageLife life = std::make_shared<std::atomic<bool>>(true);
    PageStart start = PageStart::First;
    std::chrono::steady_clock::time_point started{};  // when the page now shown began to load
    int short_lives = 0;  // the pages in a row whose web process ended soon after their start
  };
  friend struct Signals;

  // Runs `work` on the main thread and waits: directly when already there.
  void on_main(const std::function<void()>& work);
  // Runs `work` on the page of `label` on the main thread and waits; Io "no window
  // labelled {label}" without one.
  Status on_page(std::string_view label, const std::function<void(Page&)>& work);
  Status build_here(const platform::WindowPlan& plan);
  // Takes a message the page of `label` posted and hands it on as a call; a message that
  // is no call, or comes from a page not of the app, is refused through `reply`.
  void answer(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);
  // The page of a signal's view, or null once its window is gone.
  Page* page_of(const std::string& label);
  // After the web process of `label`'s page ended: loads the page again, or shows the plain
  // page once the pages before ended quickly too often (see above); nothing once the
  // window is gone.
  void revive(const std::string& label);

  GtkApplication* application_;
  WebKitWebContext* context_;
  std::string policy_;
  // Pages are drawn without GL compositing where the display's GL is software (rendering.h).
  bool software_gl_;
  main::MainThread& main_;
  PageEvents& events_;
  std::map<std::string, Page, std::less<>> pages_;
};

}  // namespace kimbet::desktop
