// The default application, reveals and links on real GIO, in the suite's own desktop
// folders and on its private session bus.

#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "filesystem/scratch.h"
#include "gio/desktop.h"
#include "platform/gio/default_app.h"
#include "platform/gio/opener.h"

namespace kimbet::platform::gio {
namespace {

using default_app::State;

std::string uri_of(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri;
  g_free(uri);
  g_object_unref(file);
  return text;
}

// A file manager on the session bus that records the items it was asked to show.
class FileManager {
 public:
  // Returns only once serve() has set loop_, exported the object and asked for the bus name, so a
  // test can call the opener straight away.
  FileManager() {
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] { serve(ready); });
    ready.get_future().wait();
  }
  ~FileManager() {
    g_main_loop_quit(loop_);
    // The service thread uses loop_, lock_ and shown_, so it has to end before these members are
    // destroyed.
    thread_.join();
  }

  // Returns a copy taken under the lock, because called() appends from the service thread.
  std::vector<std::string> shown() const {
    std::lock_guard guard(lock_);
    return shown_;
  }

 private:
  // GDBus checks incoming arguments against this signature, so called() can unpack them as an
  // array of strings and one string without checking again.
  static constexpr const char* kInterface =
      "<node><interface name='org.freedesktop.FileManager1'>"
      "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/>"
      "</method></interface></node>";

  static void called(GDBusConnection*, const char*, const char*, const char*, const char*,
                     GVariant* arguments, GDBusMethodInvocation* invocation, gpointer self) {
    GVariantIter* uris = nullptr;
    const char* startup = nullptr;
    // The "as" part allocates an iterator that must be freed below, while "&s" only borrows from
    // the arguments. The URIs are borrowed too, so emplace_back copies each one.
    g_variant_get(arguments, "(as&s)", &uris, &startup);
    const char* uri = nullptr;
    auto& manager = *static_cast<FileManager*>(self);
    {
      std::lock_guard guard(manager.lock_);
      while (g_variant_iter_next(uris, "&s", &uri)) manager.shown_.emplace_back(uri);
    }
    g_variant_iter_free(uris);
    // The reply goes out after the URIs are stored, so a caller that waits for it finds them in
    // shown(). Null stands for a method with no results, and the call takes over the invocation.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Runs on its own thread, with its own main context, until the loop is told to quit.
  void serve(std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers method calls to the context that is the thread's default when the object is
    // registered, so this must come before the registration.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    // A connection of its own, not the process's shared one, can be closed at the end without
    // disturbing other users of the bus. The address is in the environment once Desktop has
    // started its bus, so Desktop::get() must run first.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable table = {called, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                      &table, this, nullptr, nullptr);
    // The name is requested after the object is registered, so the first call sent to the name
    // finds something to answer it.
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (owned != nullptr) g_variant_unref(owned);
    ready.set_value();
    g_main_loop_run(loop_);
    // Closing the connection gives the name up before the next test asks for it.
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  // Guards shown_, and is mutable so that the const shown() can take it.
  mutable std::mutex lock_;
  std::vector<std::string> shown_;
};

TEST(GioDefaultApp, ClaimsMarkdownAndPlainTextForTheInstalledEntry) {
  const auto& desktop = testing::Desktop::get();
  DefaultApp handler;
  EXPECT_EQ(handler.status(), (State{.supported = true}));

  EXPECT_EQ(handler.make_default(), (State{.supported = true, .is_default = true}));
  EXPECT_NE(desktop.mimeapps().find("text/markdown=app.kimbet.desktop.desktop"), std::string::npos)
      << desktop.mimeapps();
  // The first claim covers Markdown alone; plain text waits for make_text_default(), which keeps
  // the Markdown claim.
  EXPECT_EQ(desktop.mimeapps().find("text/plain=app.kimbet.desktop.desktop"), std::string::npos);

  EXPECT_EQ(handler.make_text_default(),
            (State{.supported = true, .is_default = true, .text_default = true}));
  EXPECT_NE(desktop.mimeapps().find("text/plain=app.kimbet.desktop.desktop"), std::string::npos);
  // The viewer keeps what it was the default for.
  EXPECT_NE(desktop.mimeapps().find("inode/directory=kimbet-test-viewer.desktop"),
            std::string::npos);
  // A second handler reads the same claims from the desktop.
  EXPECT_TRUE(DefaultApp().status().is_default);
}

TEST(GioDefaultApp, CannotTellWithoutTheInstalledEntry) {
  const auto& desktop = testing::Desktop::get();
  // Comparing with a snapshot works whether or not an earlier test has already changed the file.
  const auto before = desktop.mimeapps();
  DefaultApp handler("app.kimbet.missing.desktop");
  EXPECT_EQ(handler.status(), State{});
  EXPECT_EQ(handler.make_default(), State{});
  EXPECT_EQ(handler.make_text_default(), State{});
  EXPECT_EQ(desktop.mimeapps(), before);
}

TEST(GioOpener, RevealFileAsksTheFileManagerToShowTheFile) {
  testing::Desktop::get();
  kimbet::testing::Scratch scratch;
  const auto file = scratch / "shown.md";
  kimbet::testing::put(file, "a");
  FileManager manager;
  ASSERT_TRUE(Opener().reveal_file(file).ok());
  // Comparing the whole list also catches a file that is asked for twice.
  EXPECT_EQ(manager.shown(), std::vector<std::string>{uri_of(file)});
}

TEST(GioOpener, RevealFileOpensTheFolderWithoutAFileManager) {
  const auto& desktop = testing::Desktop::get();
  kimbet::testing::Scratch scratch;
  std::filesystem::create_directories(scratch / "unmanaged");
  kimbet::testing::put(scratch / "unmanaged" / "a.md", "a");
  // With no FileManager object alive, nothing here owns the bus name, so the containing folder is
  // expected in the viewer instead of the file.
  ASSERT_TRUE(Opener().reveal_file(scratch / "unmanaged" / "a.md").ok());
  // Local folders reach the viewer as their paths.
  EXPECT_TRUE(desktop.viewer_opened((scratch / "unmanaged").string()));
}

TEST(GioOpener, RevealsFilesAndLinksGoToTheDefaultApplication) {
  const auto& desktop = testing::Desktop::get();
  kimbet::testing::Scratch scratch;
  std::filesystem::create_directories(scratch / "themes");
  Opener opener;
  // reveal() is checked only through the viewer's log. That log grows for the whole process, so
  // each check looks for a path or link of its own.
  opener.reveal(scratch / "themes");
  EXPECT_TRUE(desktop.viewer_opened((scratch / "themes").string()));

  kimbet::testing::put(scratch / "report.pdf", "%PDF-1.7\n");
  ASSERT_TRUE(opener.open_file(scratch / "report.pdf").ok());
  EXPECT_TRUE(desktop.viewer_opened((scratch / "report.pdf").string()));

  ASSERT_TRUE(opener.open_external("https://example.org/kimbet?a=b").ok());
  EXPECT_TRUE(desktop.viewer_opened("https://example.org/kimbet?a=b"));

  // No application takes this scheme: the desktop's description comes back.
  const auto refused = opener.open_external("kimbet-nothing:x");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is(error::Kind::Io));
  EXPECT_FALSE(refused.error().text().empty());
}

}  // namespace
}  // namespace kimbet::platform::gio
