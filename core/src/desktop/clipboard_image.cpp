/*
 * Carries pictures between RGBA byte strings and GTK's clipboard for callers on other threads. A
 * read posts a request to the main thread and blocks on a future; the toolkit later calls back
 * with a pixbuf, whose pixels are converted and set as the answer. A write checks the size of the
 * pixel buffer, then hands a copy to the clipboard on the main thread, directly when already
 * there.
 */
#include "desktop/clipboard_image.h"

#include <gtk/gtk.h>

#include <cstring>
#include <future>
#include <memory>

namespace kimbet::desktop {
namespace {

using Answer = std::promise<std::optional<platform::Picture>>;

// The pixbuf's pixels as tight RGBA rows.
platform::Picture pixels_of(GdkPixbuf* pixbuf) {
  platform::Picture picture;
  picture.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  picture.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  picture.rgba.resize(std::size_t{4} * picture.width * picture.height);
  char* out = picture.rgba.data();
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Rows may end in padding, so each one is found by the stride: five RGB pixels take 15 bytes,
    // but the next row can start at byte 16.
    const guchar* in = rows + static_cast<std::size_t>(y) * stride;
    for (std::uint32_t x = 0; x < picture.width; ++x, in += channels) {
      // Input steps by 3 or 4 bytes and output by 4: without alpha, the pixel at x = 2 is read
      // from byte 6 of its row and written to byte 8.
      std::memcpy(out, in, 3);
      out[3] = channels == 4 ? static_cast<char>(in[3]) : '\xFF';
      out += 4;
    }
  }
  return picture;
}

void received(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  const std::unique_ptr<std::shared_ptr<Answer>> answer(
      static_cast<std::shared_ptr<Answer>*>(data));
  // pixels_of copies single bytes as red, green and blue, so any other layout is answered as no
  // picture.
  const bool usable = pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
                      gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
                      gdk_pixbuf_get_n_channels(pixbuf) >= 3;
  (*answer)->set_value(usable ? std::optional(pixels_of(pixbuf)) : std::nullopt);
}

void give(const platform::Picture& picture) {
  // The pixbuf uses these bytes without copying them, so they live on the heap until its destroy
  // callback deletes them; the caller's picture may be gone by then.
  auto* copy = new std::string(picture.rgba);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      reinterpret_cast<const guchar*>(copy->data()), GDK_COLORSPACE_RGB, TRUE, 8,
      static_cast<int>(picture.width), static_cast<int>(picture.height),
      static_cast<int>(4 * picture.width),
      [](guchar*, gpointer held) { delete static_cast<std::string*>(held); }, copy);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_image(clipboard, pixbuf);
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  // The clipboard keeps its own reference, so only the one from creation is dropped here.
  g_object_unref(pixbuf);
}

}  // namespace

std::optional<platform::Picture> ClipboardImage::read_image() {
  if (main_.current()) return std::nullopt;
  auto answer = std::make_shared<Answer>();
  std::future<std::optional<platform::Picture>> arrived = answer->get_future();
  // Only the posted work holds the answer: dropped unrun, it breaks the promise.
  main_.post([answer = std::move(answer)] {
    gtk_clipboard_request_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), received,
                                new std::shared_ptr<Answer>(answer));
  });
  try {
    return arrived.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the main loop ended with the request unanswered
  }
}

Status ClipboardImage::write_image(const platform::Picture& picture) {
  // The pixbuf will read 4 * width * height bytes, so a shorter buffer would be read past its end:
  // 2 by 3 pixels need 24 bytes. Surplus bytes are accepted and ignored.
  if (picture.width == 0 || picture.height == 0 ||
      picture.rgba.size() < std::size_t{4} * picture.width * picture.height)
    return error::Error::io("the picture has no pixels to copy");
  if (main_.current()) {
    give(picture);
    return {};
  }
  return main_.post_and_wait([&picture] { give(picture); });
}

}  // namespace kimbet::desktop
