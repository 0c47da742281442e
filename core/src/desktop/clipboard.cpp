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

// The two forms of one piece of HTML.
struct Html {
  std::string html;
  std::string text;
};

enum Target : guint { kHtml, kText };

void provide(GtkClipboard*, GtkSelectionData* selection, guint target, gpointer data) {
  const auto* html = static_cast<Html*>(data);
  if (target == kHtml) {
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(html->html.data()),
                           static_cast<gint>(html->html.size()));
  } else {
    gtk_selection_data_set_text(selection, html->text.data(), static_cast<gint>(html->text.size()));
  }
}

void release(GtkClipboard*, gpointer data) {
  delete static_cast<Html*>(data);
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
    const std::string text = main::text_argument(invoke, "text");
    gtk_clipboard_set_text(clipboard(), text.data(), static_cast<gint>(text.size()));
    gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
    invoke.resolver->resolve(nullptr);
  });
  router.add("plugin:clipboard-manager|write_html", [](const Invoke& invoke) {
    auto* html =
        new Html{main::text_argument(invoke, "html"), main::text_argument(invoke, "altText")};
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("text/html"), 0, kHtml},
        {const_cast<gchar*>("UTF8_STRING"), 0, kText},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kText},
        {const_cast<gchar*>("STRING"), 0, kText},
        {const_cast<gchar*>("TEXT"), 0, kText},
    };
    if (!gtk_clipboard_set_with_data(clipboard(), targets, G_N_ELEMENTS(targets), provide, release,
                                     html)) {
      delete html;
      return void(invoke.resolver->reject("the clipboard could not be taken"));
    }
    gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
    invoke.resolver->resolve(nullptr);
  });
}

}  // namespace kimbet::desktop
