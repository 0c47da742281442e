/*
 * Hands paths and links to the desktop as URIs. Revealing a file asks the file manager over D-Bus,
 * waiting for its reply, and falls back to opening the folder; the other requests go straight to
 * the default application. Failures travel up as optional text, where none means success, and
 * become an Io error in the methods that return a Status.
 */
#include "platform/gio/opener.h"

#include <optional>
#include <string>

#include <gio/gio.h>

namespace kimbet::platform::gio {
namespace {

// How long the file manager may take to answer, its start included.
constexpr int kShowItemsTimeoutMs = 10'000;

// Launches the default application for the URI; the desktop's description on failure.
std::optional<std::string> launch(const char* uri) {
  GError* failure = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &failure)) return std::nullopt;
  std::string description = failure != nullptr ? failure->message : "cannot be opened";
  if (failure != nullptr) g_error_free(failure);
  return description;
}

std::optional<std::string> launch_path(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  // The URI form escapes what a path may hold freely: a space becomes %20.
  char* uri = g_file_get_uri(file);
  auto failure = launch(uri);
  g_free(uri);
  g_object_unref(file);
  return failure;
}

// Asks the file manager to show the item; false when no file manager answered.
bool show_item(const std::filesystem::path& path) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  const char* uris[] = {uri, nullptr};
  // The format copies the null-terminated array, and the call consumes the floating variant, so
  // the arguments need no release of their own. A missing service, an error and a timeout all give
  // a null reply.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, nullptr);
  g_free(uri);
  g_object_unref(file);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

Status Opener::reveal_file(const std::filesystem::path& path) {
  if (show_item(path)) return {};
  // The parent is launched, not the file, which would open in its own application: for /a/b.md the
  // folder /a opens.
  if (auto failure = launch_path(path.parent_path())) return error::Error::io(std::move(*failure));
  return {};
}

void Opener::reveal(const std::filesystem::path& path) {
  // The failure text is dropped, as this method has no result to carry it.
  launch_path(path);
}

Status Opener::open_file(const std::filesystem::path& path) {
  if (auto failure = launch_path(path)) return error::Error::io(std::move(*failure));
  return {};
}

Status Opener::open_external(std::string_view url) {
  const std::string text(url);
  if (auto failure = launch(text.c_str())) return error::Error::io(std::move(*failure));
  return {};
}

}  // namespace kimbet::platform::gio
