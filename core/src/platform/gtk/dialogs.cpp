/*
 * Serves the page's open and save commands with the desktop's native file chooser. show() sets the
 * chooser up and returns without waiting; answered() runs later from the response signal, resolves
 * the command and releases what show() created. The page gets null for a cancel, a string for one
 * path or an array for several. The commands hold the views by reference, so the views must
 * outlive them.
 */
#include "platform/gtk/dialogs.h"

#include <filesystem>
#include <memory>

namespace kimbet::platform::gtk {
namespace {

using main::Invoke;

// One dialog waiting for its answer.
struct Pending {
  // Shared with the invoke, so it stays valid after the command's handler has returned.
  std::shared_ptr<main::Resolver> resolver;
  bool multiple = false;
};

void add_filters(GtkFileChooser* chooser, const Invoke& invoke) {
  const json::Value* filters = main::argument(invoke, "filters");
  if (!filters || !filters->is_array()) return;
  for (const json::Value& entry : filters->items()) {
    const json::Value* name = entry.find("name");
    const json::Value* extensions = entry.find("extensions");
    // An entry without an extension list adds no filter, while one without a name is still added,
    // unnamed. The extension "md" becomes the pattern "*.md".
    if (!extensions || !extensions->is_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    if (name && name->is_string())
      gtk_file_filter_set_name(filter, std::string(name->string()).c_str());
    for (const json::Value& extension : extensions->items()) {
      if (extension.is_string()) {
        gtk_file_filter_add_pattern(filter, ("*." + std::string(extension.string())).c_str());
      }
    }
    // The chooser takes over the new filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void answered(GtkNativeDialog* dialog, gint response, Pending* pending) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (response != GTK_RESPONSE_ACCEPT) {
    pending->resolver->resolve(nullptr);
  } else if (pending->multiple) {
    nlohmann::json paths = nlohmann::json::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* name = names; name; name = name->next) {
      paths.push_back(static_cast<char*>(name->data));
    }
    // The list and its strings belong to the caller; push_back has already copied each path.
    g_slist_free_full(names, g_free);
    pending->resolver->resolve(paths);
  } else {
    char* name = gtk_file_chooser_get_filename(chooser);
    pending->resolver->resolve(name ? nlohmann::json(name) : nlohmann::json(nullptr));
    g_free(name);
  }
  // Nothing else owns the record or the dialog's first reference, so both end here, after the last
  // use of either.
  delete pending;
  g_object_unref(dialog);
}

void show(WebViews& views, const Invoke& invoke, GtkFileChooserAction action) {
  const std::string title = main::text_argument(invoke, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), views.window(invoke.label), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Only opening files honours the flag; a save or folder choice answers with a single path.
  const bool multiple =
      action == GTK_FILE_CHOOSER_ACTION_OPEN && main::flag_argument(invoke, "multiple");
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  }
  if (const std::filesystem::path start = main::text_argument(invoke, "defaultPath");
      !start.empty()) {
    std::error_code failure;
    // The error_code overload keeps an unreadable path from throwing; it then counts as not a
    // folder. For a file /a/b.md, saving starts in /a with b.md filled in as the name, since the
    // file need not exist yet, while opening selects the file itself.
    if (std::filesystem::is_directory(start, failure)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      if (start.has_parent_path()) {
        gtk_file_chooser_set_current_folder(chooser, start.parent_path().c_str());
      }
      gtk_file_chooser_set_current_name(chooser, start.filename().c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, start.c_str());
    }
  }
  add_filters(chooser, invoke);
  // Connected before the dialog is shown, so no response is missed. The parentheses around the
  // record keep the macro from splitting it at its comma.
  g_signal_connect(dialog, "response", G_CALLBACK(answered),
                   (new Pending{invoke.resolver, multiple}));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void add_dialog_commands(main::Router& router, WebViews& views) {
  router.add("plugin:dialog|open", [&views](const Invoke& invoke) {
    show(views, invoke,
         main::flag_argument(invoke, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN);
  });
  router.add("plugin:dialog|save",
             [&views](const Invoke& invoke) { show(views, invoke, GTK_FILE_CHOOSER_ACTION_SAVE); });
}

}  // namespace kimbet::platform::gtk
