/*
 * Moves work between the main thread, which owns the toolkit, and the threads that take and read
 * screenshots. ShotShell goes inward: its callers wait while an event is sent or a chooser is
 * answered on the main loop. FrameScheme goes outward and back: serve checks the asking page on
 * the main thread, the pool reads the picture, and a posted step answers the request. The engine
 * is held weakly, so requests before attach, or after the engine has ended, get a 404.
 */
#include "desktop/shots.h"

#include <fmt/format.h>
#include <libsoup/soup.h>

#include <future>
#include <string>

#include "desktop/dialogs.h"
#include "desktop/scheme.h"
#include "screenshot/log.h"

namespace kimbet::desktop {

namespace {

constexpr const char* kFrameScheme = "kimbet-shot";

using Chosen = std::optional<std::filesystem::path>;

// Ends one save chooser: it owns the promise and the dialog and releases both. A cancelled chooser
// also sets a value, an empty one, because choose_save stays blocked until it gets an answer.
void chosen(GtkNativeDialog* dialog, gint response, std::promise<Chosen>* answer) {
  Chosen path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = std::filesystem::path(name);
      g_free(name);
    }
  }
  answer->set_value(std::move(path));
  delete answer;
  g_object_unref(dialog);
}

// The answer to a frame request: the PNG with status 200, or 404 without a body.
void respond(WebKitURISchemeRequest* request, std::optional<std::string> png) {
  const bool found = png.has_value();
  WebKitURISchemeResponse* response = response_of(png ? std::move(*png) : std::string());
  webkit_uri_scheme_response_set_status(response, found ? 200 : 404, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (found) {
    soup_message_headers_append(headers, "Content-Type", "image/png");
    webkit_uri_scheme_response_set_content_type(response, "image/png");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// The frame's name: the path without its leading "/"s, as it is written.
std::string frame_name(WebKitURISchemeRequest* request) {
  // An address whose path is "/a/b%20c" and whose query is "x=1" gives "a/b%20c". One that does
  // not parse gives an empty name.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  std::string path = parsed ? g_uri_get_path(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  const std::size_t start = path.find_first_not_of('/');
  // A path of slashes alone has no first other character, so all of it is erased.
  path.erase(0, start == std::string::npos ? path.size() : start);
  return path;
}

}  // namespace

Status ShotShell::emit(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) {
  // Holds an error until the work has run, so work that was dropped cannot be taken for a sent
  // event.
  Status sent = error::Error::io("the main loop has ended");
  const Status ran = main_.post_and_wait([&] {
    // WebViews::emit passes over an unknown label in silence and takes an empty one as every
    // window; this check turns both into an error unless a window has that label.
    if (!views_->window(label)) {
      sent = error::Error::io(fmt::format("no window labelled {}", label));
      return;
    }
    views_->emit(label, event, payload);
    sent = {};
  });
  return ran ? sent : ran;
}

Result<std::optional<std::filesystem::path>> ShotShell::choose_save(
    std::string_view name, const std::optional<std::filesystem::path>& folder) {
  // The wait below would block the very loop that has to show the chooser and deliver its
  // response.
  if (main_.current()) return error::Error::io("the save chooser waits for the main thread");
  // The handler owns the promise. As a local it could be destroyed by the returning get() while
  // set_value was still finishing on the main thread.
  auto* answer = new std::promise<Chosen>;
  std::future<Chosen> answered = answer->get_future();
  DialogOptions options;
  options.default_path = folder ? *folder / std::string(name) : std::filesystem::path(name);
  options.filters = {{"PNG", {"png"}}};
  main_.post([options, answer] {
    GtkFileChooserNative* dialog = new_chooser("plugin:dialog|save", options, nullptr);
    g_signal_connect(dialog, "response", G_CALLBACK(chosen), answer);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  return answered.get();
}

void FrameScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kFrameScheme, serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kFrameScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kFrameScheme);
}

void FrameScheme::serve(WebKitURISchemeRequest* request, gpointer data) {
  auto& self = *static_cast<FrameScheme*>(data);
  // The strong reference moves on into the pool's work and keeps the engine alive until the frame
  // is read.
  const std::shared_ptr<Engine> engine = self.engine_.lock();
  if (!engine) {
    respond(request, std::nullopt);
    return;
  }
  std::string name = frame_name(request);
  const std::string label = self.views_.label_of(webkit_uri_scheme_request_get_web_view(request));
  // A view that belongs to no window has an empty label and is refused here as well.
  if (!label.starts_with("shot-")) {
    screenshot::diagnostic(engine->data, fmt::format("frame {}: refused to {}", name, label));
    respond(request, std::nullopt);
    return;
  }
  // WebKit's callback returns before the frame is read, so the request is kept until the posted
  // answer has been given.
  g_object_ref(request);
  self.pool_.submit([engine, name = std::move(name), request, &main = self.main_] {
    std::optional<std::string> png = engine->shots.frame(name);
    screenshot::diagnostic(engine->data,
                           png ? fmt::format("frame {}: found, {} bytes", name, png->size())
                               : fmt::format("frame {}: not found", name));
    // WebKit's objects belong to the main thread, so the pool hands over the bytes alone. The work
    // is mutable so that the picture can be moved out, not copied.
    main.post([request, png = std::move(png)]() mutable {
      respond(request, std::move(png));
      g_object_unref(request);
    });
  });
}

}  // namespace kimbet::desktop
