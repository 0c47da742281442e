/*
 * Turns a page's open or save call into a native GTK file chooser and sends the choice back. A
 * call's options are read into plain values, a chooser is built from them, and it is shown without
 * waiting for the user. The call's resolver travels in a heap record attached to the response
 * signal; the handler answers through it, then frees both the record and the chooser.
 */
#include "desktop/dialogs.h"

#include <cctype>
#include <memory>

namespace kimbet::desktop {
namespace {

using main::Invoke;

// One dialog waiting for its answer.
struct Pending {
  std::shared_ptr<main::Resolver> resolver;
  // Fixes the shape of the answer: a list of paths, even for a single chosen file, or one bare
  // path.
  bool multiple = false;
};

std::string text_field(const json::Value& options, std::string_view key) {
  const json::Value* value = options.find(key);
  return value && value->is_string() ? std::string(value->string()) : std::string();
}

bool flag_field(const json::Value& options, std::string_view key, bool fallback) {
  const json::Value* value = options.find(key);
  return value && value->type() == json::Value::Type::Bool ? value->boolean() : fallback;
}

std::vector<FileFilter> filters_field(const json::Value& options) {
  std::vector<FileFilter> filters;
  const json::Value* entries = options.find("filters");
  if (!entries || !entries->is_array()) return filters;
  for (const json::Value& entry : entries->items()) {
    const json::Value* extensions = entry.is_object() ? entry.find("extensions") : nullptr;
    // A value that is not an object has no extensions either, so this skips both kinds of bad
    // entry and keeps the rest.
    if (!extensions || !extensions->is_array()) continue;
    FileFilter filter{text_field(entry, "name"), {}};
    for (const json::Value& extension : extensions->items()) {
      // Only the bad extension is dropped, not its filter: ["md", 5] leaves a filter for "md"
      // alone.
      if (extension.is_string()) filter.extensions.emplace_back(extension.string());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// A pattern matching the names that end in ".<extension>", whatever the case of its
// letters: "md" gives "*.[mM][dD]", so NOTES.MD is offered beside notes.md.
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // The character functions need an unsigned value, as a negative char is undefined behaviour
    // for them. Bytes from 0x80 up belong to multi-byte UTF-8 letters and must not be split into
    // brackets, so they pass unchanged and match in their own case only. Digits pass too: "mp3"
    // gives "*.[mM][pP]3".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte) && byte < 0x80) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(byte));
      pattern += static_cast<char>(std::toupper(byte));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& wanted : filters) {
    // The new filter has a floating reference that the chooser takes over when it is added, so it
    // is not released here.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const std::string& extension : wanted.extensions) {
      gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void start_at(GtkFileChooser* chooser, GtkFileChooserAction action,
              const std::filesystem::path& start) {
  if (start.empty()) {
    // Left to itself the chooser shows the recent files, where no folder can be chosen.
    if (action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
      gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    }
    return;
  }
  std::error_code failure;
  // The error code keeps this from throwing: a path that is missing or can't be examined counts as
  // no directory and is treated as a file name below.
  if (std::filesystem::is_directory(start, failure)) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    // A bare name goes in the desktop's documents folder (the home folder without one),
    // never the folder the program was started in.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // For a save, "notes.md" has no parent, so it is suggested in the documents folder, while
    // "/tmp/a/notes.md" is suggested as notes.md in /tmp/a.
    const std::filesystem::path folder = start.has_parent_path() ? start.parent_path()
                                         : documents             ? documents
                                                                 : g_get_home_dir();
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, start.filename().c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, start.c_str());
  }
}

void answered(GtkNativeDialog* dialog, gint response, Pending* pending) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Closing the dialog counts as cancelling: every response but acceptance resolves with null
  // rather than rejecting the call.
  if (response != GTK_RESPONSE_ACCEPT) {
    pending->resolver->resolve(nullptr);
  } else if (pending->multiple) {
    nlohmann::json paths = nlohmann::json::array();
    // The list and each name in it belong to the caller; the JSON array holds copies, so both can
    // be freed before the answer goes out.
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* name = names; name; name = name->next) {
      paths.push_back(static_cast<char*>(name->data));
    }
    g_slist_free_full(names, g_free);
    pending->resolver->resolve(paths);
  } else {
    char* name = gtk_file_chooser_get_filename(chooser);
    // A choice without a local path gives a null name, which is answered as null like a cancelled
    // dialog.
    pending->resolver->resolve(name ? nlohmann::json(name) : nlohmann::json(nullptr));
    g_free(name);
  }
  delete pending;
  // Drops the reference that show got from new_chooser and left to this handler. A native dialog
  // is not owned by its parent window, so it would otherwise leak.
  g_object_unref(dialog);
}

void show(WebViews& views, const Invoke& invoke) {
  const DialogOptions options = dialog_options(invoke);
  GtkFileChooserNative* dialog = new_chooser(invoke.command, options, views.window(invoke.label));
  // Read back from the chooser, not from the options: new_chooser ignores "multiple" for a save,
  // which must then answer one path whatever the page asked.
  const bool multiple = gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog));
  // The extra parentheses are needed because g_signal_connect is a macro: the comma inside the
  // braces would otherwise split this into two macro arguments.
  g_signal_connect(dialog, "response", G_CALLBACK(answered),
                   (new Pending{invoke.resolver, multiple}));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

DialogOptions dialog_options(const Invoke& invoke) {
  DialogOptions read;
  const json::Value* options = main::argument(invoke, "options");
  if (!options || !options->is_object()) return read;
  read.title = text_field(*options, "title");
  read.default_path = text_field(*options, "defaultPath");
  read.filters = filters_field(*options);
  // The field's present value is passed as the fallback, so the defaults stand in one place, the
  // struct itself.
  read.multiple = flag_field(*options, "multiple", read.multiple);
  read.directory = flag_field(*options, "directory", read.directory);
  read.can_create_directories =
      flag_field(*options, "canCreateDirectories", read.can_create_directories);
  return read;
}

GtkFileChooserNative* new_chooser(std::string_view command, const DialogOptions& options,
                                  GtkWindow* parent) {
  const bool save = command == "plugin:dialog|save";
  // Save is tested first, so "directory" has no effect on a save call.
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  // The null labels leave the wording of the accept and cancel buttons to the toolkit.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(options.title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK doesn't allow selecting several files in save mode, so the option counts only when
  // opening.
  gtk_file_chooser_set_select_multiple(chooser, !save && options.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  gtk_file_chooser_set_create_folders(chooser, options.can_create_directories);
  start_at(chooser, action, options.default_path);
  add_filters(chooser, options.filters);
  return dialog;
}

void add_dialog_commands(main::Router& router, WebViews& views) {
  for (const char* command : {"plugin:dialog|open", "plugin:dialog|save"}) {
    // The command keeps a reference to the views, so they must outlive any call the router can
    // still make to it.
    router.add(command, [&views](const Invoke& invoke) { show(views, invoke); });
  }
}

}  // namespace kimbet::desktop
