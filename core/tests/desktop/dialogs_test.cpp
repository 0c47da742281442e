/*
 * Checks that the arguments of a dialog call become the right file chooser. A call is parsed into
 * an invoke, its options are read from that, and a native chooser is built from the command and
 * the options, then queried through the toolkit without being shown. The expected settings come
 * from a fixture of page calls, while badly shaped options are tested on the options reader alone.
 */
#include "desktop/dialogs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "json/reader.h"

namespace kimbet::desktop {
namespace {

// A call whose answer goes nowhere: the chooser is only set up, never shown.
main::Invoke call(const std::string& command, const nlohmann::json& arguments) {
  // The arguments go through text because the invoke holds a value of the program's own JSON
  // reader, not of the library the tests build them with.
  auto parsed = json::parse(arguments.dump());
  EXPECT_TRUE(parsed.ok()) << arguments.dump();
  return main::Invoke{command, "main", std::move(parsed).value(),
                      std::make_shared<main::Resolver>([](std::string) {})};
}

// The calls the page makes, shared with the page's own test of what it sends.
nlohmann::json page_calls() {
  std::ifstream file(KIMBET_FIXTURES "/dialogs/calls.json");
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str())["calls"];
}

std::string action_name(GtkFileChooserAction action) {
  switch (action) {
    case GTK_FILE_CHOOSER_ACTION_OPEN:
      return "open";
    case GTK_FILE_CHOOSER_ACTION_SAVE:
      return "save";
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
      return "folder";
    default:
      return "other";
  }
}

// Takes over a string the toolkit allocated and frees it; null becomes an empty string.
std::string taken(char* text) {
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// The chooser's folder: it takes a folder once the folder's details have been read, which
// the toolkit does in the background and hands over through the loop. A tick keeps the
// loop turning, so that a chooser that never takes one gives up after 200 of them.
std::string folder_of(GtkFileChooser* chooser) {
  const guint tick = g_timeout_add(
      50, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  std::string folder;
  for (int turn = 0; turn < 200 && folder.empty(); ++turn) {
    folder = taken(gtk_file_chooser_get_current_folder(chooser));
    // The iteration blocks until something happens, at the latest the next 50 ms tick, so 200
    // turns last about ten seconds at most.
    if (folder.empty()) g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return folder;
}

// Asks the filter about a display name alone, so no such file has to exist. `contains` tells the
// toolkit which fields of the info are filled in.
bool lets_through(GtkFileFilter* filter, const std::string& name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name.c_str();
  return gtk_file_filter_filter(filter, &info);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

// Each fixture entry holds a command, its arguments and the chooser wanted. Action, title,
// multiple choice and the overwrite question are compared for every entry; the other settings are
// compared only where the entry states them.
TEST_F(Dialogs, ThePagesCallsSetUpTheChooserTheyAskFor) {
  const nlohmann::json calls = page_calls();
  ASSERT_FALSE(calls.empty());
  for (const nlohmann::json& page : calls) {
    SCOPED_TRACE(page["case"].get<std::string>());
    const std::string command = page["cmd"];
    const main::Invoke invoke = call(command, page["args"]);
    GtkFileChooserNative* dialog = new_chooser(command, dialog_options(invoke), nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    const nlohmann::json& wanted = page["chooser"];

    EXPECT_EQ(action_name(gtk_file_chooser_get_action(chooser)), wanted["action"]);
    EXPECT_EQ(std::string(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(dialog))), wanted["title"]);
    EXPECT_EQ(bool(gtk_file_chooser_get_select_multiple(chooser)), wanted["multiple"]);
    EXPECT_EQ(bool(gtk_file_chooser_get_do_overwrite_confirmation(chooser)),
              wanted["overwriteQuestion"]);
    if (wanted.contains("createFolders")) {
      EXPECT_EQ(bool(gtk_file_chooser_get_create_folders(chooser)), wanted["createFolders"]);
    }
    if (wanted.contains("name")) {
      EXPECT_EQ(taken(gtk_file_chooser_get_current_name(chooser)), wanted["name"]);
    }
    // A null folder in the fixture means that the folder is left unchecked.
    if (wanted.contains("folder") && !wanted["folder"].is_null()) {
      const std::string folder = wanted["folder"];
      const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
      // The fixture cannot know the folders of the machine it runs on, so `~` and `documents` are
      // names resolved here. Documents falls back to the home folder when the user has no such
      // folder configured; other values are compared as they are.
      EXPECT_EQ(folder_of(chooser), folder == "~" ? g_get_home_dir()
                                    : folder == "documents"
                                        ? (documents ? documents : g_get_home_dir())
                                        : folder);
    }
    if (wanted.contains("filters")) {
      GSList* filters = gtk_file_chooser_list_filters(chooser);
      // The sizes must agree before the walk, which steps through the toolkit's list and the
      // wanted filters side by side and would otherwise run past the end of the shorter list.
      ASSERT_EQ(g_slist_length(filters), wanted["filters"].size());
      GSList* each = filters;
      for (const nlohmann::json& filter : wanted["filters"]) {
        auto* made = static_cast<GtkFileFilter*>(each->data);
        EXPECT_EQ(std::string(gtk_file_filter_get_name(made)), filter["name"]);
        for (const std::string name : filter["accepts"]) {
          EXPECT_TRUE(lets_through(made, name)) << name;
        }
        for (const std::string name : filter["refuses"]) {
          EXPECT_FALSE(lets_through(made, name)) << name;
        }
        each = each->next;
      }
      // Only the list's cells belong to the caller; the filters in it stay with the chooser.
      g_slist_free(filters);
    }
    g_object_unref(dialog);
  }
}

// An option of the wrong type counts as not given instead of making the call fail: a title of 7
// reads as empty and a `multiple` of "yes" as false. Nothing is converted, so a `directory` of 1
// stays false too.
TEST_F(Dialogs, OptionsOutsideTheirArgumentOrOfAnotherTypeKeepTheDefaults) {
  const struct {
    const char* arguments;
  } cases[] = {
      // The fields beside "options" instead of inside it are not options.
      {R"({"title": "Open", "multiple": true, "directory": true, "filters": [{"name": "M", "extensions": ["md"]}]})"},
      {R"({"options": null})"},
      {R"({"options": {"title": 7, "multiple": "yes", "directory": 1, "defaultPath": ["/tmp"],
           "canCreateDirectories": "no", "filters": {"name": "M"}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const DialogOptions read =
        dialog_options(call("plugin:dialog|open", nlohmann::json::parse(c.arguments)));
    EXPECT_EQ(read.title, "");
    EXPECT_EQ(read.default_path, "");
    EXPECT_TRUE(read.filters.empty());
    EXPECT_FALSE(read.multiple);
    EXPECT_FALSE(read.directory);
    // The one default that is true, so the "no" given in the last case must not turn it off.
    EXPECT_TRUE(read.can_create_directories);
  }
  // A filter without a list of extensions is left out; the others keep their order.
  const DialogOptions read = dialog_options(call("plugin:dialog|open", nlohmann::json::parse(R"(
      {"options": {"filters": [{"name": "none"}, {"extensions": ["md", 3]}, {"name": "T", "extensions": []}]}})")));
  ASSERT_EQ(read.filters.size(), 2u);
  EXPECT_EQ(read.filters[0].name, "");
  // The 3 beside "md" is skipped without losing the filter, whose missing name reads as empty.
  EXPECT_EQ(read.filters[0].extensions, std::vector<std::string>{"md"});
  // An empty list of extensions is still a list, so this filter is kept.
  EXPECT_EQ(read.filters[1].name, "T");
}

}  // namespace
}  // namespace kimbet::desktop
