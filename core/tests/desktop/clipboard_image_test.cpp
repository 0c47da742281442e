/*
 * Passes pictures through the desktop clipboard and checks the bytes that come back. Reading is
 * done from a worker thread while the test's own thread turns the main loop, because a read made
 * on the main thread yields nothing. The fixture's helper starts the worker, runs the loop until
 * the work is done and joins the worker, so results can be examined as soon as it returns.
 */
#include "desktop/clipboard_image.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "desktop/main_thread.h"

namespace kimbet::desktop {
namespace {

// The toolkit's clipboard on the virtual display, used from a worker thread while this
// thread runs the main loop, as the clipboard commands use it from the request pool.
class ClipboardImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  // Runs `work` on a worker thread and the main loop here until it ends.
  void off_main(const std::function<void()>& work) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread worker([&] {
      work();
      // The quit is posted instead of called from the worker, since a quit that came before
      // `g_main_loop_run` would be forgotten when the run starts.
      main.post([loop] { g_main_loop_quit(loop); });
    });
    // Ends the loop after 30 seconds if the worker has not done so by then.
    const guint guard = g_timeout_add_seconds(
        30, [](gpointer data) { return g_main_loop_quit(static_cast<GMainLoop*>(data)), FALSE; },
        loop);
    g_main_loop_run(loop);
    // The worker refers to `work` and `loop` in this frame, so it must end before the loop is
    // released and the frame goes.
    worker.join();
    g_source_remove(guard);
    g_main_loop_unref(loop);
  }

  // Declared before the clipboard, which is built from it and destroyed first.
  MainThread main;
  ClipboardImage clipboard{main};
};

// Four bytes a pixel, each cut to its low eight bits: pixel 5 is 5, 15, 250, 6, and pixel 100 has
// 300 - 256 = 44 as its second byte. Alpha stays within 1 to 254, so a picture that came back
// opaque or fully clear would not match.
platform::Picture pattern(std::uint32_t width, std::uint32_t height) {
  platform::Picture picture{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i)
    picture.rgba += {static_cast<char>(i), static_cast<char>(i * 3), static_cast<char>(255 - i),
                     static_cast<char>(1 + i % 254)};
  return picture;
}

TEST_F(ClipboardImageTest, APictureComesBackPixelForPixel) {
  const platform::Picture written = pattern(33, 17);
  std::optional<platform::Picture> read;
  off_main([&] {
    ASSERT_TRUE(clipboard.write_image(written).ok());
    read = clipboard.read_image();
  });
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->width, 33u);
  EXPECT_EQ(read->height, 17u);
  EXPECT_EQ(read->rgba, written.rgba);
}

TEST_F(ClipboardImageTest, APictureWithoutAlphaGetsItOpaqueAndTextIsNoPicture) {
  GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 1);
  guchar* pixels = gdk_pixbuf_get_pixels(rgb);
  const guchar bytes[] = {1, 2, 3, 4, 5, 6};
  std::copy(std::begin(bytes), std::end(bytes), pixels);
  gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), rgb);
  g_object_unref(rgb);
  std::optional<platform::Picture> opaque;
  off_main([&] { opaque = clipboard.read_image(); });
  ASSERT_TRUE(opaque.has_value());
  // No byte here is zero, so comparing with a C string covers all eight.
  EXPECT_EQ(opaque->rgba, "\x01\x02\x03\xFF\x04\x05\x06\xFF");

  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "words", -1);
  // Starts out filled, so that only the read can have emptied it.
  std::optional<platform::Picture> none = platform::Picture{};
  off_main([&] { none = clipboard.read_image(); });
  EXPECT_FALSE(none.has_value());
}

TEST_F(ClipboardImageTest, OnTheMainThreadWritesAtOnceAndReadsNothing) {
  ASSERT_TRUE(clipboard.write_image(pattern(2, 2)).ok());
  EXPECT_FALSE(clipboard.read_image().has_value());
  EXPECT_TRUE(clipboard.write_image(platform::Picture{0, 0, ""}).error().is(error::Kind::Io));
  std::optional<platform::Picture> read;
  off_main([&] { read = clipboard.read_image(); });
  // The picture from the first write is still there: the refused empty one did not replace it.
  EXPECT_EQ(read, pattern(2, 2));
}

}  // namespace
}  // namespace kimbet::desktop
