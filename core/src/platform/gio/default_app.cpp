/*
 * Turns a role into content types guessed from file names, then asks or sets GIO's default
 * application for each. Answering and claiming both look up the desktop entry first and use the
 * same list of types, so a claim covers just what a later answer checks. A claim that gets past
 * the lookup leaves its outcome in refused_, which the base class's status reads.
 */
#include "platform/gio/default_app.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace kimbet::platform::gio {
namespace {

using default_app::Answer;
using default_app::Types;

// The content types of the types' file-name extensions, in order, each once; an extension
// the desktop knows no type for is left out.
std::vector<std::string> content_types(Types types) {
  static constexpr std::string_view kMarkdown[] = {"md", "markdown"};
  static constexpr std::string_view kText[] = {"txt", "text"};
  std::vector<std::string> found;
  for (const auto extension : types == Types::Markdown ? std::span(kMarkdown) : std::span(kText)) {
    const std::string name = "file." + std::string(extension);
    // No file data is passed, so the guess rests on the name alone. If both Markdown extensions
    // give text/markdown, the list holds it once.
    char* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
    if (type != nullptr && !g_content_type_is_unknown(type) &&
        std::find(found.begin(), found.end(), type) == found.end())
      found.emplace_back(type);
    g_free(type);
  }
  return found;
}

}  // namespace

Answer DefaultApp::answer(Types types) {
  GDesktopAppInfo* self = g_desktop_app_info_new(desktop_id_.c_str());
  if (self == nullptr) return Answer::Unsupported;
  g_object_unref(self);
  const auto types_found = content_types(types);
  if (types_found.empty()) return Answer::Unsupported;
  for (const auto& type : types_found) {
    GAppInfo* handler = g_app_info_get_default_for_type(type.c_str(), FALSE);
    const bool ours = handler != nullptr && desktop_id_ == g_app_info_get_id(handler);
    if (handler != nullptr) g_object_unref(handler);
    // One type held by another application, or by none, settles the answer.
    if (!ours) return Answer::NotDefault;
  }
  return Answer::Default;
}

bool DefaultApp::claim(Types types) {
  GDesktopAppInfo* self = g_desktop_app_info_new(desktop_id_.c_str());
  if (self == nullptr) return false;
  const auto types_found = content_types(types);
  bool granted = !types_found.empty();
  for (const auto& type : types_found) {
    GError* failure = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(self), type.c_str(), &failure)) {
      // The loop goes on after a failure: with two types and one failing, the other is still set,
      // yet the whole claim counts as refused.
      granted = false;
      g_error_free(failure);
    }
  }
  g_object_unref(self);
  refused_ = !granted;
  return !types_found.empty();
}

}  // namespace kimbet::platform::gio
