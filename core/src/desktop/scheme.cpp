/*
 * Answers requests for the app's scheme out of the embedded resolver. register_app_scheme gives
 * WebKit the resolver's address as callback data, and serve reads it back for a request, so this
 * code keeps no state. serve parses the address, turns away a foreign host, resolves the path and
 * finishes the request once, by fail or with a response. response_of builds that response, and the
 * frame scheme in shots.cpp uses it too.
 */
#include "desktop/scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "main/configuration.h"

namespace kimbet::desktop {
namespace {

// WebKit does not take the error over, so it is freed here once the request is finished.
void fail(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& resolver = *static_cast<const main::embedded::Resolver*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The flag keeps percent escapes as written. Decoded here and again by the resolver, "%2520"
  // would shrink to "%20" and then to a space. An address that does not parse gives null and is
  // refused like a foreign host.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  const bool local = parsed && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0;
  // The resolver decodes the path's escapes itself.
  const std::string path = parsed ? g_uri_get_path(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  if (!local) {
    fail(request, std::string("no such host: ") + uri);
    return;
  }
  auto resolved = resolver.resolve(path);
  if (!resolved.ok()) {
    fail(request, resolved.error().display());
    return;
  }
  WebKitURISchemeResponse* response = response_of(std::move(resolved->body));
  const std::string mime(resolved->mime_type);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (resolved->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                resolved->content_security_policy->c_str());
  }
  // The response takes the headers over, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

WebKitURISchemeResponse* response_of(std::string body) {
  // The stream neither copies nor frees the bytes it is given. The string therefore moves to the
  // heap and is tied to the stream as object data, which deletes it when the stream is finalized.
  auto* held = new std::string(std::move(body));
  GInputStream* stream =
      g_memory_input_stream_new_from_data(held->data(), static_cast<gssize>(held->size()), nullptr);
  g_object_set_data_full(G_OBJECT(stream), "kimbet-body", held,
                         [](gpointer bytes) { delete static_cast<std::string*>(bytes); });
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(held->size()));
  g_object_unref(stream);  // the response holds it
  return response;
}

void register_app_scheme(WebKitWebContext* context, const main::embedded::Resolver& resolver) {
  const std::string scheme(main::configuration::kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         const_cast<main::embedded::Resolver*>(&resolver), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kimbet::desktop
