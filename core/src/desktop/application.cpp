/*
 * Runs the program as a GTK application with WebKit pages. `run_desktop` sorts the arguments and
 * makes the `Application`; its `build` creates the views, menus, router and event handling while
 * there is no Engine yet. When GLib emits startup, the main window is built, then the Engine,
 * which is attached to the parts waiting for it. GLib's signals enter through `Callbacks`, which
 * forward to the object. The desktop's Quit, SIGTERM and a relaunch all pass through
 * `request_exit`, and the loop ends only if the event handling agrees; `run` then finishes and may
 * start the program anew.
 */
#include "desktop/application.h"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include "desktop/clipboard_image.h"
#include "desktop/language.h"
#include "desktop/plugins.h"
#include "desktop/recent.h"
#include "desktop/scheme.h"
#include "main/configuration.h"
#include "main/embedded/policy.h"
#include "main/events.h"
#include "main/setup.h"
#include "platform/gio/default_app.h"
#include "platform/gio/opener.h"
#include "platform/gio/trash.h"
#include "platform/keychain/secret_service.h"
#include "platform/webkit/fonts.h"
#include "platform/webkit/printing.h"
#include "platform/webkit/snapshot.h"
#include "session/windows.h"
#include "support/diagnostics.h"

// The front end packed into the program (core/src/CMakeLists.txt).
extern "C" const char kimbet_front_end[];
extern "C" const unsigned long kimbet_front_end_size;

namespace kimbet::desktop {

// Plain functions in the C signatures GLib expects, with the object arriving as the user data
// given at connection. Being nested, they can reach the private members of `Application`. The
// connected object must outlive the main loop.
struct Application::Callbacks {
  static void startup(GApplication*, Application* self) { self->startup(); }
  static void activate(GApplication*, Application* self) {
    // A launch without files, this one or a later one: bring a window forward.
    const auto labels = self->views_->labels();
    if (labels.empty()) return;
    self->views_->focus(self->views_->has("main") ? "main" : labels.front());
  }
  static void open(GApplication*, GFile** files, gint count, gchar*, Application* self) {
    std::vector<std::string> urls;
    for (gint i = 0; i < count; ++i) {
      // The string is newly allocated for the caller; `emplace_back` copies it, so it is freed at
      // once.
      char* uri = g_file_get_uri(files[i]);
      urls.emplace_back(uri);
      g_free(uri);
    }
    self->events_->opened(urls);
  }
  static void quit(GSimpleAction*, GVariant*, Application* self) {
    self->request_exit(std::nullopt);
  }
  static void new_window(GSimpleAction*, GVariant*, Application* self) {
    if (const auto made = session::desktop::new_window(*self->views_); !made.ok())
      support::diagnose("New window: {}", made.error().display());
  }
  static void new_document(GSimpleAction*, GVariant*, Application* self) {
    const std::string label = self->front_window();
    self->views_->focus(label);
    self->menus_->choose(label, "file.new");
  }
  static gint local_options(GApplication*, GVariantDict*, Application* self) {
    // GLib reads a negative answer as "carry on with the normal launch" and any other as the exit
    // status of a process that is finished. Handing the action to a running instance thus ends
    // this one with 0.
    return self->hand_over_action() ? 0 : -1;
  }
  static gboolean terminate(Application* self) {
    self->request_exit(std::nullopt);
    // The exit may be refused, so the source stays installed; removing it would leave a second
    // SIGTERM without this handler.
    return G_SOURCE_CONTINUE;
  }
  static WebKitWebView* automation_view(WebKitAutomationSession*, Application* self) {
    // The driver gets the existing main window's page instead of a new one, so a test drives the
    // real interface.
    return self->views_->view("main");
  }
  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                 Application* self) {
    // The driver matches the session by the name the test asks for.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, main::configuration::kPackageName.data());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), self);
  }
};

Application::Application(int argc, char** argv, Options options)
    : argc_(argc), argv_(argv), options_(options) {}

// Takes the parts down in the reverse of the order `build` made them. The menus and frames were
// given references to the views, so they go before them, and the views were made with the context
// and the application, so those two are released last. Both are tested because `build` may have
// failed, or not run, before they were created.
Application::~Application() {
  events_.reset();
  router_.reset();
  menus_.reset();
  frames_.reset();
  views_.reset();
  if (context_) g_object_unref(context_);
  if (application_) g_object_unref(application_);
}

// Must run before `build`, which hands `context_` to the scheme and the views without creating it.
void Application::quiet_text_checking() {
  // Text checking is a setting of the web context, so the context every page will use is
  // made here, before any web view, with it off.
  context_ = webkit_web_context_new();
  webkit_web_context_set_spell_checking_enabled(context_, FALSE);
}

Status Application::build(const main::Beginning& beginning) {
  started_ = beginning.started;
  open_requests_ = beginning.open_requests;
  // Takes effect only before GTK is initialised. X11 is tried first and any other backend after
  // it, so a Wayland session that offers an X server is used through X11.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(nullptr, nullptr)) return error::Error::io("cannot open display");
  auto table = main::embedded::Table::open({kimbet_front_end, kimbet_front_end_size});
  if (!table.ok()) return table.error();
  assets_.emplace(std::move(table).value(), std::string(main::embedded::kPolicy));

  const std::string identifier(main::configuration::kIdentifier);
  // With this flag GLib delivers file arguments through the "open" signal, those of a later launch
  // included; a launch without files gives "activate".
  application_ = gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application_, "handle-local-options", G_CALLBACK(Callbacks::local_options),
                   this);
  g_signal_connect(application_, "startup", G_CALLBACK(Callbacks::startup), this);
  g_signal_connect(application_, "activate", G_CALLBACK(Callbacks::activate), this);
  g_signal_connect(application_, "open", G_CALLBACK(Callbacks::open), this);

  register_app_scheme(context_, *assets_);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(Callbacks::automation_started),
                     this);
  }
  // Comes before the frames and the menus, which are built on a reference to it. No window exists
  // yet: `startup` builds the first one.
  views_ = std::make_shared<WebViews>(application_, context_, std::string(main::embedded::kPolicy),
                                      main_, *this);
  frames_ = std::make_unique<FrameScheme>(*views_, main_, pool_);
  frames_->register_on(context_);
  menus_ = std::make_unique<MenuBars>(*views_);
  router_ = std::make_unique<main::Router>(*this, pool_);
  events_ = std::make_unique<main::RunEvents>(*this, open_requests_);
  main::add_event_commands(*router_, *this);
  add_plugin_commands(*router_, Plugins{*views_, *menus_, *this, pool_});
  // An empty function means there are no extra commands. They are added last, when the router and
  // everything reachable through this object has been made.
  if (options_.extra) options_.extra(*router_, *this);
  return {};
}

// GLib emits startup only in the first instance, so a launch that passes its files or action to a
// running one builds neither a window nor an Engine.
void Application::startup() {
  // The desktop's own Quit (its application menu, a session ending) asks for the exit here;
  // Ctrl+Q is the page's, which first asks the writer about unsaved changes. New Window and
  // New Document are the desktop entry's, which a later launch hands over the bus.
  const std::pair<const char*, GCallback> actions[] = {
      {"quit", G_CALLBACK(Callbacks::quit)},
      {"new-window", G_CALLBACK(Callbacks::new_window)},
      {"new-document", G_CALLBACK(Callbacks::new_document)},
  };
  for (const auto& [name, callback] : actions) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    g_signal_connect(action, "activate", callback, this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    // The action map holds its own reference, so the one from the creation is given up here.
    g_object_unref(action);
  }
  // GLib runs this callback from the main loop, not inside the signal handler, so it may call
  // ordinary code that allocates or takes locks.
  g_unix_signal_add(SIGTERM, G_SOURCE_FUNC(Callbacks::terminate), this);

  // The window first, then the Engine, then the saved sessions.
  if (const Status built = views_->build(main::configuration::main_window()); !built.ok()) {
    support::diagnose("Kimbet could not start: {}", built.error().display());
    // Quitting from here does not give GLib's own status a failure code, so the code is kept in
    // `status_`, which `run` prefers.
    status_ = main::kStartFailed;
    g_application_quit(G_APPLICATION(application_));
    return;
  }
  platform::Services services;
  // The Engine shares ownership of the same views this object uses, so both act on one set of
  // windows.
  services.windows = views_;
  services.recent = std::make_shared<RecentList>();
  services.trash = std::make_shared<platform::gio::Trash>();
  services.default_app = std::make_shared<platform::gio::DefaultApp>();
  services.opener = std::make_shared<platform::gio::Opener>();
  services.clock = std::make_shared<platform::SystemClock>(started_);
  services.clipboard = std::make_shared<ClipboardImage>(main_);
  services.keychain = std::make_shared<platform::keychain::SecretService>();
  services.pdf = std::make_shared<platform::webkit::Pdf>();
  services.capture->set(std::make_shared<platform::webkit::WebKit>());
  const main::Screenshots screenshots{
      .shell = std::make_shared<ShotShell>(views_, main_),
      .run_elsewhere = [this](std::function<void()> work) { pool_.submit(std::move(work)); }};
  auto engine = main::setup(*this, open_requests_, std::move(services), screenshots);
  if (!engine.ok()) {
    support::diagnose("Kimbet could not start: {}", engine.error().display());
    status_ = main::kStartFailed;
    g_application_quit(G_APPLICATION(application_));
    return;
  }
  // These three were made in `build` without an Engine. All of them are attached before `ready` is
  // called, so whatever it sets off finds them connected.
  frames_->attach(*engine);
  router_->attach(*engine);
  events_->attach(*engine);
  events_->ready();
}

// Answers true only when a running instance took the action, which ends this process. Without an
// action, after a failed registration, or when this is the first instance, it answers false and
// the launch goes on.
bool Application::hand_over_action() {
  if (options_.action.empty()) return false;
  GApplication* application = G_APPLICATION(application_);
  GError* failure = nullptr;
  // Registering makes this instance the first (its startup runs now) or finds the first.
  if (!g_application_register(application, nullptr, &failure)) {
    support::diagnose("Kimbet could not reach the running instance: {}", failure->message);
    g_error_free(failure);
    return false;
  }
  if (g_application_get_is_remote(application)) {
    g_action_group_activate_action(G_ACTION_GROUP(application), options_.action.c_str(), nullptr);
    return true;
  }
  // The first instance opens its window anyway; a new document waits for that window's page.
  if (options_.action == "new-document") menus_->choose("main", "file.new");
  return false;
}

// Prefers the active window if it holds a document, then "main", then the first document window.
// With windows "a" and "b", neither active and no "main", the first pass sets `front` to "a" and
// the second keeps it, as "a" exists. With no document window at all the answer is still "main",
// so a caller cannot take it as proof that such a window is open.
std::string Application::front_window() {
  GtkWindow* active = gtk_application_get_active_window(application_);
  std::string front = "main";
  for (const std::string& label : views_->labels()) {
    if (!session::desktop::document_window(label)) continue;
    if (views_->window(label) == active) return label;
    if (!views_->has(front)) front = label;
  }
  return front;
}

int Application::run() {
  const int status = g_application_run(G_APPLICATION(application_), argc_, argv_);
  events_->exit();
  if (relaunch_) {
    // The instance has given up its name on the bus, so the new one becomes the first.
    char* again[] = {argv_[0], nullptr};
    // On success `execv` does not return, so the lines below run only when it failed, and the
    // process then ends as usual. Only the program name is passed on, so the files and switches of
    // this launch are not applied a second time.
    execv("/proc/self/exe", again);
    support::diagnose("Relaunch: {}", std::strerror(errno));
  }
  // A failure recorded during `startup` wins over the status GLib returns.
  return status_ != 0 ? status_ : status;
}

void Application::emit(std::string_view event, const nlohmann::json& payload) {
  views_->emit("", event, payload);
}

void Application::emit_to(std::string_view label, std::string_view event,
                          const nlohmann::json& payload) {
  // An empty label is what `emit` passes for an event addressed to no particular window, so it is
  // dropped here rather than turned into one of those.
  if (!label.empty()) views_->emit(label, event, payload);
}

std::optional<std::filesystem::path> Application::user_data_folder() {
  const char* folder = g_get_user_data_dir();
  if (!folder || !*folder) return std::nullopt;
  return std::filesystem::path(folder);
}

void Application::request_exit(std::optional<int> code) {
  // The event handling has the last word: if it does not agree, nothing is quit and the program
  // keeps running.
  if (events_->exit_requested(code)) g_application_quit(G_APPLICATION(application_));
}

void Application::relaunch() {
  relaunch_ = true;
  request_exit(main::configuration::kRestartCode);
}

}  // namespace kimbet::desktop

namespace kimbet::main {

int run_desktop(int argc, char** argv, const ExtraCommands& extra) {
  // Taken before any other work, so the time spent on the preparations below counts as part of the
  // start.
  const auto started = std::chrono::steady_clock::now();
  // A write to a pipe nobody reads, standard error's among them, fails that write alone.
  support::survive_broken_pipes();
  desktop::keep_language_variable();
  // Before GTK or a web process looks up a font; without the aliases pages still show.
  if (const Status aliased = platform::webkit::install_font_aliases(
          std::filesystem::path(g_get_user_runtime_dir()) / "kimbet");
      !aliased.ok())
    support::diagnose("Kimbet's font aliases are not in use: {}", aliased.error().display());
  desktop::Options options;
  options.extra = extra;
  // Collects what is left for GLib once this program's own switches are taken out. From "kimbet
  // --new-window a.md" the action becomes "new-window" and the rest "kimbet a.md". Cutting the two
  // dashes gives exactly the action names that `startup` registers. If both action switches are
  // given, the last one wins.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && argument == "--automation") {
      options.automation = true;
    } else if (i > 0 && (argument == "--new-window" || argument == "--new-document")) {
      options.action = argument.substr(2);
    } else {
      rest.push_back(argv[i]);
    }
  }
  rest.push_back(nullptr);
  // The closing null mirrors the layout of argv and is not counted: two arguments make a vector of
  // three and a count of 2. `rest` is declared before the application because that keeps a pointer
  // into it, which a relaunch reads again after the loop.
  desktop::Application application(static_cast<int>(rest.size()) - 1, rest.data(), options);
  return start(application, started);
}

}  // namespace kimbet::main
