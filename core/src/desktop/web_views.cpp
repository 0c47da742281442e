/*
 * Builds the app's windows, one web view in each, and keeps them in pages_ by label, which is
 * touched on the main thread. Toolkit signals reach the handlers in Signals, which update the
 * window's Page and report to events_. A page's call comes in through Signals::message and answer,
 * goes out through events_.invoke, and is settled by a resolver that posts the reply back; events
 * go to pages as scripts. Methods that return a result wait for the main thread through on_main,
 * while moves, sizes and focus are posted without waiting. When a web process ends, revive decides
 * what the window loads next.
 */
#include "desktop/web_views.h"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

#include "commands/request_task.h"
#include "desktop/drops.h"
#include "desktop/page_menu.h"
#include "desktop/rendering.h"
#include "main/configuration.h"
#include "platform/x11/overlay/overlay.h"
#include "support/json_text.h"

namespace kimbet::desktop {
namespace {

constexpr char kHandler[] = "kimbet";

// A page whose web process ends within kShortLife of its start ends quickly; after
// kShortLivesBeforeSafe quick ends in a row the next page starts without the window's tabs.
constexpr std::chrono::seconds kShortLife{60};
constexpr int kShortLivesBeforeSafe = 3;

// What a window shows once its pages kept ending as they started: plain text, no script,
// since the page of the app is what ends.
constexpr char kStoppedPage[] = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Kimbet</title></head>
<body style="font: 15px/1.5 system-ui, sans-serif; max-width: 34em; margin: 15vh auto; padding: 0 24px">
<h1 style="font-size: 20px">This window stopped working</h1>
<p>Its page ended again and again as it started, so it is not loaded any more. The text you
typed is kept: close this window, and Kimbet offers it again the next time it starts.</p>
</body></html>)";

// The name of `start` in the label script's hooks.
std::string_view start_name(PageStart start) {
  // First leaves the switch and shares the final return, which gives the function a value on every
  // path.
  switch (start) {
    case PageStart::Again:
      return "again";
    case PageStart::Safely:
      return "safely";
    case PageStart::First:
      break;
  }
  return "first";
}

// Makes `script` the one script the pages of `content` start with.
void start_with(WebKitUserContentManager* content, const std::string& script) {
  // A script left from an earlier start would run first and define the hooks for good. The new one
  // would then throw on redefining them, and the page would read the old start.
  webkit_user_content_manager_remove_all_scripts(content);
  // Document start puts the hooks in place before the page's own scripts run. Frames inside the
  // page do not get them.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

// A page is the app's own when its address is under the app's origin.
bool own_address(const char* uri) {
  // The slash closes the host name: without it, a host that merely begins with the app's own would
  // pass as the app.
  return uri && std::string_view(uri).starts_with(fmt::format("{}/", main::configuration::kOrigin));
}

// The text property `name` of a JS object, or none.
std::optional<std::string> text_property(JSCValue* object, const char* name) {
  // A missing property comes back as an undefined value, not as null, so there is always a
  // reference to release.
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

// The JSON text of a JS value, or none.
std::optional<std::string> json_text(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (!text) return std::nullopt;
  std::string taken(text);
  g_free(text);
  return taken;
}

// The byte at `value`: a whole number 0 to 255.
std::optional<char> byte_of(const json::Value& value) {
  // 255 passes, while 256, a negative number, text or a nested value gives none, and cloned_bytes
  // then refuses the whole body.
  if (value.type() != json::Value::Type::Unsigned || value.unsigned_number() > 255)
    return std::nullopt;
  return static_cast<char>(value.unsigned_number());
}

// The bytes of a typed array after the message's structured clone, which carries it as an
// object of its indexes ("0", "1", ...) or as an array of the byte values; none for
// anything else.
std::optional<std::string> cloned_bytes(JSCValue* body) {
  const auto text = json_text(body);
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text);
  if (!parsed.ok()) return std::nullopt;
  std::vector<const json::Value*> values;
  if (parsed->is_array()) {
    for (const json::Value& item : parsed->items()) values.push_back(&item);
  } else if (parsed->is_object()) {
    for (const json::Value::Member& member : parsed->members()) {
      // The key must equal the count of values so far, which demands indexes without gaps and in
      // order. {"0": 7, "1": 255} gives two bytes; {"0": 7, "2": 1} fails at "2", where "1" is
      // expected. An empty object gives an empty body.
      const std::string expected = std::to_string(values.size());
      if (member.key != expected) return std::nullopt;
      values.push_back(&member.value);
    }
  } else {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(values.size());
  for (const json::Value* value : values) {
    const auto byte = byte_of(*value);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

// Fills `invoke` with the arguments of a posted message: the bytes of a typed-array
// "body", or the JSON object "args" (none: no arguments), whose member "request" a
// "request" call reads within the request size bound. The text is why the message is
// refused, empty when it is taken.
std::string take_arguments(JSCValue* message, main::Invoke& invoke) {
  // "body" takes precedence: when a message has it, "args" is not looked at, even if the body is
  // refused.
  if (jsc_value_object_has_property(message, "body")) {
    JSCValue* body = jsc_value_object_get_property(message, "body");
    std::string refusal;
    gsize length = 0;
    if (jsc_value_is_typed_array(body)) {
      // The pointer leads into the script engine's memory, so the bytes are copied while the
      // body's reference is still held.
      const auto* bytes = static_cast<const char*>(jsc_value_typed_array_get_data(body, &length));
      invoke.arguments = std::string(bytes, length);
    } else if (jsc_value_is_array_buffer(body)) {
      const auto* bytes = static_cast<const char*>(jsc_value_array_buffer_get_data(body, &length));
      invoke.arguments = std::string(bytes, length);
    } else if (auto bytes = cloned_bytes(body)) {
      invoke.arguments = std::move(*bytes);
    } else {
      refusal = "invalid message: \"body\" must be a typed array";
    }
    g_object_unref(body);
    return refusal;
  }
  JSCValue* args = jsc_value_object_get_property(message, "args");
  std::string refusal;
  // A message without "args" reads as undefined here and counts as a call with no arguments.
  // Arrays are objects too in JavaScript, which is why the next test excludes them by name.
  if (jsc_value_is_undefined(args) || jsc_value_is_null(args)) {
    invoke.arguments = json::Value::empty_object();
  } else if (!jsc_value_is_object(args) || jsc_value_is_array(args)) {
    refusal = "invalid message: \"args\" must be an object";
  } else if (const auto text = json_text(args); !text) {
    refusal = "invalid message: \"args\" is not JSON";
  } else if (invoke.command == "request") {
    // The text goes straight to the request reader and the result to invoke.request, so
    // invoke.arguments stays as the caller left it for this command.
    auto request = commands::read_arguments(*text);
    if (request.ok()) {
      invoke.request = std::move(request).value();
    } else {
      refusal = "invalid message: \"args\" is not JSON: " + request.error().display();
    }
  } else if (auto parsed = json::parse(*text); parsed.ok()) {
    invoke.arguments = std::move(parsed).value();
  } else {
    refusal = "invalid message: \"args\" is not JSON: " + parsed.error().display();
  }
  g_object_unref(args);
  return refusal;
}

// One signal's closure: the views and the label of the window the signal belongs to.
struct Target {
  WebViews* views;
  std::string label;
};

void free_target(gpointer data, GClosure*) {
  delete static_cast<Target*>(data);
}

// Every connection gets a Target of its own, which the closure frees when it ends. The cast drops
// the callback's type, so nothing checks that its parameters match the signal's, with Target*
// last; a mismatch shows up at run time.
template <class Callback>
void connect(gpointer instance, const char* signal, Callback callback, WebViews* views,
             const std::string& label) {
  g_signal_connect_data(instance, signal, G_CALLBACK(callback), new Target{views, label},
                        free_target, GConnectFlags(0));
}

}  // namespace

// Doubled braces are fmt's escape and come out single. The label goes in as JSON text, so quotes
// or backslashes in it stay inside the string literal. The hooks are frozen, and defineProperty
// makes the name read-only by default, so later scripts in the page cannot swap them.
std::string label_script(std::string_view label, PageStart start) {
  return fmt::format(
      R"((() => {{
  const hooks = Object.freeze({{
    label: {},
    start: "{}",
    event(event, payload) {{
      window.dispatchEvent(new CustomEvent("kimbet-event", {{ detail: {{ event, payload }} }}));
    }},
    channel(id, message) {{
      window.dispatchEvent(new CustomEvent("kimbet-channel", {{ detail: {{ id, message }} }}));
    }},
  }});
  Object.defineProperty(window, "__KIMBET__", {{ value: hooks }});
}})();)",
      support::json::compact(nlohmann::json(label)), start_name(start));
}

// The signal handlers, which reach the views' private parts.
struct Signals {
  // TRUE stops the toolkit from destroying the window. Closing is a request here, and the window
  // stays until destroy() is called for it.
  static gboolean delete_event(GtkWidget*, GdkEvent*, Target* target) {
    target->views->events_.close_requested(target->label);
    return TRUE;
  }
  // Channels share the life flag and may outlast the Page, so it is cleared before the entry goes.
  // After the erase, a Page pointer taken earlier for this label dangles.
  static void destroyed(GtkWidget*, Target* target) {
    if (auto* page = target->views->page_of(target->label)) page->life->store(false);
    target->views->pages_.erase(target->label);
  }
  static gboolean focus_in(GtkWidget*, GdkEvent*, Target* target) {
    target->views->events_.focused(target->label);
    return FALSE;
  }
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, Target* target) {
    auto* page = target->views->page_of(target->label);
    if (!page) return;
    // A new load gets a new life flag and does not reset the old one: channels opened by the
    // previous document keep a flag that stays false, while those opened from now on share a true
    // one. The time taken here is what revive measures from.
    if (event == WEBKIT_LOAD_STARTED) {
      page->failed = false;
      page->life->store(false);
      page->life = std::make_shared<std::atomic<bool>>(true);
      page->started = std::chrono::steady_clock::now();
    }
    // The plain page cannot answer: the window closes without it.
    page->loaded = event == WEBKIT_LOAD_FINISHED && !page->failed && !page->stopped;
  }
  // WebKit reports a finished load after a failed one as well. The mark set here keeps
  // load_changed from counting that page as loaded, and the next start clears it. FALSE leaves
  // WebKit's own handling of the failure in place.
  static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, Target* target) {
    if (auto* page = target->views->page_of(target->label)) page->failed = true;
    gone(target);
    return FALSE;
  }
  static void process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                 Target* target) {
    // A quit closes the window as its page is reported gone; no page is loaded again then.
    WebViews* views = target->views;
    // Copied so that nothing after gone() depends on the target, whose window may be closed by
    // then. revive looks the label up again and does nothing if it has left pages_.
    const std::string label = target->label;
    gone(target);
    views->revive(label);
  }
  // The page is marked as ended before the event goes out, so a listener that asks page_alive
  // already hears false. The event is sent even when the page is no longer in pages_.
  static void gone(Target* target) {
    if (auto* page = target->views->page_of(target->label)) {
      page->loaded = false;
      page->life->store(false);
    }
    target->views->events_.page_gone(target->label);
  }
  // TRUE means the decision was made here, FALSE leaves it to WebKit, which by default goes ahead.
  // A link to a web site is therefore ignored in place, as is one that wants a new window.
  // "about:" addresses pass because the plain stopped page is loaded under one.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, Target*) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (own_address(uri) || (uri && std::string_view(uri).starts_with("about:"))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Null tells WebKit that no view was made, so a script's attempt to open a window gets none.
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, Target*) { return nullptr; }
  // A menu with nothing left in it is not shown.
  static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                               WebKitHitTestResult*, Target*) {
    return trim_page_menu(menu) ? FALSE : TRUE;
  }
  // TRUE promises a reply, which may come after this handler has returned; answer holds a
  // reference for that.
  static gboolean message(WebKitUserContentManager*, JSCValue* message,
                          WebKitScriptMessageReply* reply, Target* target) {
    target->views->answer(target->label, message, reply);
    return TRUE;
  }
};

// Asking about software GL opens a display connection of its own, so it is done once here and
// build_here reads the stored answer for every window.
WebViews::WebViews(GtkApplication* application, WebKitWebContext* context, std::string policy,
                   main::MainThread& main, PageEvents& events)
    : application_(application),
      context_(context),
      policy_(std::move(policy)),
      software_gl_(software_gl(gdk_display_get_default())),
      main_(main),
      events_(events) {}

// A window may be destroyed after this object is gone, and the handler would then erase from a map
// that no longer exists.
WebViews::~WebViews() {
  for (auto& [label, page] : pages_) {
    g_signal_handlers_disconnect_matched(page.window, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(Signals::destroyed), nullptr);
  }
}

// Work from the main thread runs directly, since posting it and waiting there would wait for
// itself. Waiting is also what lets callers capture their locals by reference. If the work cannot
// run, has() keeps its false and labels() its empty list.
void WebViews::on_main(const std::function<void()>& work) {
  if (main_.current()) {
    work();
  } else {
    (void)main_.post_and_wait(work);
  }
}

// The pointer is good until the entry is erased, so look the page up again after any call that may
// close the window.
WebViews::Page* WebViews::page_of(const std::string& label) {
  const auto found = pages_.find(label);
  return found == pages_.end() ? nullptr : &found->second;
}

// Chooses what follows an ended web process. With four ends in a row after 10 seconds each, the
// count goes 1 and 2 (start again), then 3 (start safely), and the fourth end, that of a safe
// start, stops the window. A page that lasted 60 seconds or more sets the count to 0 and starts
// again the usual way, even after a safe start.
void WebViews::revive(const std::string& label) {
  Page* page = page_of(label);
  if (!page || page->stopped) return;
  const bool quick = std::chrono::steady_clock::now() - page->started < kShortLife;
  page->short_lives = quick ? page->short_lives + 1 : 0;
  if (quick && page->start == PageStart::Safely) {
    // Set before the load below, because load_changed reads it to keep the plain page from
    // counting as loaded. A later end of the process returns at the top of this method.
    page->stopped = true;
    // Its menu's items went to the page that ended.
    if (page->bar) gtk_widget_destroy(std::exchange(page->bar, nullptr));
    // The page's base address lies outside the app's origin, so answer would refuse calls from it.
    webkit_web_view_load_alternate_html(page->view, kStoppedPage, "about:blank", nullptr);
    return;
  }
  page->start = page->short_lives >= kShortLivesBeforeSafe ? PageStart::Safely : PageStart::Again;
  // The script has to be replaced before the load, since the new document reads its start from it.
  // The address is the one the window was built with, not the one the page had reached.
  start_with(webkit_web_view_get_user_content_manager(page->view),
             label_script(label, page->start));
  webkit_web_view_load_uri(page->view, page->address.c_str());
}

bool WebViews::has(std::string_view label) {
  bool found = false;
  on_main([&] { found = pages_.contains(label); });
  return found;
}

std::vector<std::string> WebViews::labels() {
  std::vector<std::string> labels;
  on_main([&] {
    for (const auto& [label, page] : pages_) labels.push_back(label);
  });
  return labels;
}

Status WebViews::build(const platform::WindowPlan& plan) {
  Status built;
  on_main([&] { built = build_here(plan); });
  return built;
}

// Runs on the main thread, through build(). A label in use is refused because pages_ has one entry
// for a label: a second window would take over the first one's entry, and the first could no
// longer be reached.
Status WebViews::build_here(const platform::WindowPlan& plan) {
  if (pages_.contains(plan.label)) {
    return error::Error::io(fmt::format("a window labelled {} already exists", plan.label));
  }
  GtkWidget* window = gtk_application_window_new(application_);
  gtk_window_set_title(GTK_WINDOW(window), plan.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(plan.width),
                              static_cast<int>(plan.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(plan.min_width);
  hints.min_height = static_cast<int>(plan.min_height);
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // A given position wins over centering. With neither, the placing is left to the window manager.
  if (plan.position) {
    gtk_window_move(GTK_WINDOW(window), static_cast<int>(plan.position->x),
                    static_cast<int>(plan.position->y));
  } else if (plan.centered) {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  start_with(content, label_script(plan.label, PageStart::First));
  // The page posts to the handler of this name, and the signal connected below carries the same
  // name as its detail. The two must agree or no message arrives.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                         nullptr);
  // These properties can be set only while the view is being constructed, so the context, the
  // script manager and the policy all have to be ready by now.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
      "default-content-security-policy", policy_.c_str(), "is-controlled-by-automation",
      webkit_web_context_is_automation_allowed(context_), nullptr));
  // The view holds its own reference, which also keeps the manager valid for the signal connected
  // further down.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(
      settings, developer_tools(std::getenv("KIMBET_DEVELOPER_TOOLS")));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (software_gl_) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  const GdkRGBA white{1, 1, 1, 1};
  webkit_web_view_set_background_color(view, &white);

  connect(window, "delete-event", Signals::delete_event, this, plan.label);
  connect(window, "destroy", Signals::destroyed, this, plan.label);
  connect(window, "focus-in-event", Signals::focus_in, this, plan.label);
  connect(view, "load-changed", Signals::load_changed, this, plan.label);
  connect(view, "load-failed", Signals::load_failed, this, plan.label);
  connect(view, "web-process-terminated", Signals::process_terminated, this, plan.label);
  connect(view, "decide-policy", Signals::decide_policy, this, plan.label);
  connect(view, "create", Signals::create, this, plan.label);
  connect(view, "context-menu", Signals::context_menu, this, plan.label);
  connect(content, fmt::format("script-message-with-reply-received::{}", kHandler).c_str(),
          Signals::message, this, plan.label);

  // The drop handler belongs to the view and may outlive this object, so it holds it weakly. This
  // needs the WebViews to be owned by a shared_ptr.
  take_file_drops(GTK_WIDGET(view), [views = weak_from_this(), label = plan.label](
                                        std::string_view event, const nlohmann::json& payload) {
    if (const auto held = views.lock()) held->emit(label, event, payload);
  });
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The view is packed from the end, so a menu bar that set_menu_bar later packs from the start
  // lands above it.
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  const std::string page = fmt::format("{}/{}", main::configuration::kOrigin, plan.page);
  // Entered before the load begins: load_changed ignores a label it cannot find, and the page
  // would then have neither a life flag nor a start time.
  pages_[plan.label] = Page{.window = window, .view = view, .box = box, .address = page};
  webkit_web_view_load_uri(view, page.c_str());
  // The contents of a hidden window are shown already, so show() needs to show nothing but the
  // window itself.
  if (plan.hidden) {
    gtk_widget_show_all(box);
  } else {
    gtk_widget_show_all(window);
  }
  return {};
}

Status WebViews::destroy(std::string_view label) {
  Status destroyed;
  on_main([&] {
    const auto found = pages_.find(label);
    if (found == pages_.end()) {
      destroyed = error::Error::io(fmt::format("no window labelled {}", label));
      return;
    }
    // The destroy signal runs Signals::destroyed, which erases this entry, so the iterator must
    // not be used after this call.
    gtk_widget_destroy(found->second.window);
  });
  return destroyed;
}

void WebViews::resize(std::string_view label, double width, double height) {
  // The label is copied because the caller's text may be gone when the work runs. The window may
  // be gone too, and then nothing happens. Fractions are cut off: a width of 799.9 becomes 799.
  main_.post([this, label = std::string(label), width, height] {
    auto* page = page_of(label);
    if (!page) return;
    GtkWindow* window = GTK_WINDOW(page->window);
    // An overlay is placed by a whole rectangle, so its present position is read and passed along
    // with the new size.
    if (page->overlay) {
      int x = 0, y = 0;
      gtk_window_get_position(window, &x, &y);
      platform::x11::cover(window, {x, y, static_cast<int>(width), static_cast<int>(height)});
    } else {
      gtk_window_resize(window, static_cast<int>(width), static_cast<int>(height));
    }
  });
}

void WebViews::move(std::string_view label, platform::Point position) {
  main_.post([this, label = std::string(label), position] {
    if (auto* page = page_of(label)) {
      gtk_window_move(GTK_WINDOW(page->window), static_cast<int>(position.x),
                      static_cast<int>(position.y));
    }
  });
}

void WebViews::center(std::string_view label) {
  main_.post([this, label = std::string(label)] {
    auto* page = page_of(label);
    if (!page) return;
    GtkWindow* window = GTK_WINDOW(page->window);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(page->window),
                                                            gtk_widget_get_window(page->window));
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    // Centers within the work area, which leaves out panels. For an area at 0, 27 of 1920 by 1053
    // and a window of 800 by 600, this gives x = 1120 / 2 = 560 and y = 27 + 453 / 2 = 253, the
    // half dropped by whole-number division.
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
}

std::vector<platform::Monitor> WebViews::monitors() {
  std::vector<platform::Monitor> monitors;
  on_main([&] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      // The toolkit gives geometry in scaled units, so everything is multiplied back to physical
      // pixels: at scale 2, a monitor at x 1920 that is 1920 wide is listed at 3840 and 3840 wide.
      const double scale = gdk_monitor_get_scale_factor(monitor);
      monitors.push_back(platform::Monitor{area.x * scale, area.y * scale, area.width * scale,
                                           area.height * scale, scale});
    }
  });
  return monitors;
}

void WebViews::unminimize(std::string_view label) {
  main_.post([this, label = std::string(label)] {
    if (auto* page = page_of(label)) gtk_window_deiconify(GTK_WINDOW(page->window));
  });
}

void WebViews::focus(std::string_view label) {
  main_.post([this, label = std::string(label)] {
    if (auto* page = page_of(label)) gtk_window_present(GTK_WINDOW(page->window));
  });
}

// Finds the page and runs the work on the main thread, for show, hide, state and make_overlay. The
// reference is valid during the call alone. For an unknown label the work does not run and the
// error names the label.
Status WebViews::on_page(std::string_view label, const std::function<void(Page&)>& work) {
  Status done;
  on_main([&] {
    const auto found = pages_.find(label);
    if (found == pages_.end()) {
      done = error::Error::io(fmt::format("no window labelled {}", label));
      return;
    }
    work(found->second);
  });
  return done;
}

Status WebViews::show(std::string_view label) {
  return on_page(label, [](Page& page) { gtk_widget_show(page.window); });
}

Status WebViews::hide(std::string_view label) {
  return on_page(label, [](Page& page) { gtk_widget_hide(page.window); });
}

Result<platform::WindowState> WebViews::state(std::string_view label) {
  platform::WindowState state;
  const Status read = on_page(label, [&](Page& page) {
    GtkWindow* window = GTK_WINDOW(page.window);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_size(window, &width, &height);
    // Position and size stay in the toolkit's units with the scale beside them, unlike monitors(),
    // which has multiplied already.
    state = {.visible = gtk_widget_get_visible(page.window) != FALSE,
             .focused = gtk_window_has_toplevel_focus(window) != FALSE,
             .position = {static_cast<double>(x), static_cast<double>(y)},
             .width = static_cast<double>(width),
             .height = static_cast<double>(height),
             .scale = static_cast<double>(gtk_widget_get_scale_factor(page.window))};
  });
  if (!read.ok()) return read.error();
  return state;
}

Status WebViews::make_overlay(std::string_view label) {
  return on_page(label, [](Page& page) {
    // Remembered so that a later resize goes through the overlay's own placing and not through the
    // window's plain resize.
    page.overlay = true;
    GtkWindow* window = GTK_WINDOW(page.window);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window, &x, &y);
    gtk_window_get_default_size(window, &width, &height);
    platform::x11::make_overlay(window, {x, y, width, height});
  });
}

// Gives an empty text for a view of no window, which FrameScheme::serve relies on to refuse the
// request.
std::string WebViews::label_of(const WebKitWebView* view) const {
  for (const auto& [label, page] : pages_)
    if (page.view == view) return label;
  return {};
}

// An empty label means every window. Event and payload go in as JSON, which the script reads as
// literals, and the leading test makes the script do nothing in a page without the hooks. It reads
// pages_ directly, so callers must be on the main thread, as ShotShell::emit arranges.
void WebViews::emit(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  const std::string script =
      fmt::format("window.__KIMBET__ && window.__KIMBET__.event({}, {});",
                  support::json::compact(nlohmann::json(event)), support::json::compact(payload));
  for (auto& [name, page] : pages_) {
    if (label.empty() || name == label) run_script(name, script);
  }
}

std::shared_ptr<platform::Channel> WebViews::channel(std::string_view label, std::uint64_t id) {
  const auto found = pages_.find(label);
  // The channel shares the life of the document now in the window and ends with it. For an unknown
  // window it gets a flag that is false from the start, so callers need no null check.
  PageLife life =
      found == pages_.end() ? std::make_shared<std::atomic<bool>>(false) : found->second.life;
  return std::make_shared<PageChannel>(main_, weak_from_this(), std::string(label), id,
                                       std::move(life));
}

void WebViews::set_menu_bar(std::string_view label, GtkWidget* bar) {
  const auto found = pages_.find(label);
  if (found == pages_.end()) {
    // A new widget arrives with a floating reference that nobody owns. Taking it and dropping it
    // frees the bar, where a plain return would leak it. In the usual case the box takes that
    // reference.
    g_object_ref_sink(bar);
    g_object_unref(bar);
    return;
  }
  Page& page = found->second;
  if (page.bar) gtk_widget_destroy(page.bar);
  page.bar = bar;
  gtk_box_pack_start(GTK_BOX(page.box), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

void WebViews::run_script(std::string_view label, const std::string& script) {
  const auto found = pages_.find(label);
  if (found == pages_.end()) return;
  // A length of -1 means the script ends at its null character. With no callback given, its result
  // and its errors are dropped.
  webkit_web_view_evaluate_javascript(found->second.view, script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// False for an unknown window, during a load, after a failed one, once the web process has ended,
// and for the plain stopped page.
bool WebViews::page_alive(std::string_view label) const {
  const auto found = pages_.find(label);
  return found != pages_.end() && found->second.loaded;
}

GtkWindow* WebViews::window(std::string_view label) const {
  const auto found = pages_.find(label);
  return found == pages_.end() ? nullptr : GTK_WINDOW(found->second.window);
}

WebKitWebView* WebViews::view(std::string_view label) const {
  const auto found = pages_.find(label);
  return found == pages_.end() ? nullptr : found->second.view;
}

// Takes one posted message to its command. A refusal settles the same resolver that the command
// would, so the page hears back in either case.
void WebViews::answer(const std::string& label, JSCValue* message,
                      WebKitScriptMessageReply* reply) {
  // The reply may be settled from a pool thread; it goes back to the page on this one.
  webkit_script_message_reply_ref(reply);
  // The context is kept as well, since the envelope is turned into a JavaScript value long after
  // the message may have gone. The posted work drops both references after replying.
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  auto resolver =
      std::make_shared<main::Resolver>([main = &main_, reply, context](std::string envelope) {
        main->post([reply, context, envelope = std::move(envelope)] {
          JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
          webkit_script_message_reply_unref(reply);
          g_object_unref(context);
        });
      });
  WebKitWebView* page = view(label);
  // The address is checked anew for every message, because the view may by now show something else
  // than the app's page.
  if (!page || !own_address(webkit_web_view_get_uri(page))) {
    resolver->reject("invalid message: calls are taken from the app's own pages only");
    return;
  }
  const auto command = jsc_value_is_object(message) ? text_property(message, "cmd") : std::nullopt;
  if (!command) {
    resolver->reject("invalid message: expected an object with the text member \"cmd\"");
    return;
  }
  // The caller's label comes from the signal's Target and not from the message, so a page cannot
  // pass for another window. The arguments are empty until take_arguments fills them.
  main::Invoke invoke{*command, label, {}, resolver};
  if (const std::string refusal = take_arguments(message, invoke); !refusal.empty()) {
    resolver->reject(refusal);
    return;
  }
  events_.invoke(std::move(invoke));
}

}  // namespace kimbet::desktop
