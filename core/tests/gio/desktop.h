#pragma once
// The suite's own desktop, made once per process before GLib first reads its folders (it
// reads them only once): XDG_DATA_HOME with the application's desktop entry and a viewer
// that records what it is asked to open, XDG_CONFIG_HOME whose mimeapps.list makes the
// viewer the default for folders, PDF files and web links, a stand-in `kimbet` first on PATH (a
// desktop entry whose program cannot be found does not count), and a private session bus.

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "filesystem/scratch.h"

namespace kimbet::platform::gio::testing {

class Desktop {
 public:
  static Desktop& get() {
    static Desktop desktop;
    return desktop;
  }

  std::filesystem::path data_home() const { return root_ / "data"; }
  std::filesystem::path config_home() const { return root_ / "config"; }
  std::string mimeapps() const { return kimbet::testing::take(config_home() / "mimeapps.list"); }

  // Waits until the viewer was asked to open `uri` (or path) (it runs as a process of its own); a
  // failure after a minute, with what it was asked to open.
  ::testing::AssertionResult viewer_opened(const std::string& uri) const {
    std::string log;
    for (int tries = 0; tries < 600; ++tries) {
      log = kimbet::testing::take(root_ / "viewer.log");
      if (log.find(uri + "\n") != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ::testing::AssertionFailure() << "the viewer opened only:\n" << log;
  }

 private:
  Desktop() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kimbet-desktop-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (const auto* folder : {"data/applications", "config", "bin"})
      std::filesystem::create_directories(root_ / folder);
    std::filesystem::copy_file(
        std::filesystem::path(KIMBET_DATA) / "desktop" / "app.kimbet.desktop.desktop",
        data_home() / "applications" / "app.kimbet.desktop.desktop");
    program("kimbet", "#!/bin/sh\n");
    program("viewer", "#!/bin/sh\necho \"$1\" >> '" + (root_ / "viewer.log").string() + "'\n");
    kimbet::testing::put(
        data_home() / "applications" / "kimbet-test-viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" +
            (root_ / "bin" / "viewer").string() +
            " %u\nMimeType=inode/directory;x-scheme-handler/https;application/pdf;\n");
    kimbet::testing::put(config_home() / "mimeapps.list",
                         "[Default Applications]\ninode/directory=kimbet-test-viewer.desktop\n"
                         "x-scheme-handler/https=kimbet-test-viewer.desktop\n"
                         "application/pdf=kimbet-test-viewer.desktop\n");
    ::setenv("XDG_DATA_HOME", data_home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
    ::setenv("PATH", ((root_ / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    // The bus daemon ends with the process.
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }

  ~Desktop() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void program(const std::string& name, const std::string& script) {
    kimbet::testing::put(root_ / "bin" / name, script);
    ::chmod((root_ / "bin" / name).c_str(), 0755);
  }

  std::filesystem::path root_;
  GTestDBus* bus_ = nullptr;
};

}  // namespace kimbet::platform::gio::testing
