#include "desktop/clipboard.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace kimbet::desktop {
namespace {

using main::Invoke;

GtkClipboard* clipboard() {
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// What a copy offers: its plain text and, when not empty, its HTML.
struct Copy {
  std::string html;
  std::string text;
};

enum Target : guint { kHtml, kPlain, kText };

void provide(GtkClipboard*, GtkSelectionData* selection, guint target, gpointer data) {
  const auto* copy = static_cast<Copy*>(data);
  const std::string& bytes = target == kHtml ? copy->html : copy->text;
  if (target == kText) {
    gtk_selection_data_set_text(selection, bytes.data(), static_cast<gint>(bytes.size()));
  } else {
    // Set as they are: the toolkit's own setter of plain text turns each line end into CR LF.
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
  }
}

void release(GtkClipboard*, gpointer data) {
  delete static_cast<Copy*>(data);
}

// Puts `copy` on the clipboard, which then owns it, and answers the call.
void offer(const Invoke& invoke, Copy* copy) {
  static const GtkTargetEntry targets[] = {
      {const_cast<gchar*>("text/html"), 0, kHtml},
      {const_cast<gchar*>("UTF8_STRING"), 0, kText},
      {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kPlain},
      {const_cast<gchar*>("STRING"), 0, kText},
      {const_cast<gchar*>("TEXT"), 0, kText},
  };
  // A copy without HTML offers the text targets only.
  const bool html = !copy->html.empty();
  if (!gtk_clipboard_set_with_data(clipboard(), html ? targets : targets + 1,
                                   G_N_ELEMENTS(targets) - (html ? 0 : 1), provide, release,
                                   copy)) {
    delete copy;
    return void(invoke.resolver->reject("the clipboard could not be taken"));
  }
  gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
  invoke.resolver->resolve(nullptr);
}

}  // namespace

void add_clipboard_commands(main::Router& router) {
  router.add("plugin:clipboard-manager|read_text", [](const Invoke& invoke) {
    auto* held = new std::shared_ptr<main::Resolver>(invoke.resolver);
    gtk_clipboard_request_text(
        clipboard(),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          std::unique_ptr<std::shared_ptr<main::Resolver>> resolver(
              static_cast<std::shared_ptr<main::Resolver>*>(data));
          if (text) {
            (*resolver)->resolve(text);
          } else {
            (*resolver)->reject("the clipboard holds no text");
          }
        },
        held);
  });
  router.add("plugin:clipboard-manager|write_text", [](const Invoke& invoke) {
    offer(invoke, new Copy{{}, main::text_argument(invoke, "text")});
  });
  router.add("plugin:clipboard-manager|write_html", [](const Invoke& invoke) {
    offer(invoke,
          new Copy{main::text_argument(invoke, "html"), main::text_argument(invoke, "altText")});
  });
}

}  // namespace kimbet::desktop
