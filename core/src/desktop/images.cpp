/*
 * Turns encoded images, given as bytes or as a file path, into unpadded RGBA through GdkPixbuf.
 * Both readers end in rgba_of or failed, which take over the pixbuf or the error handed to them,
 * so the readers free neither.
 */
#include "desktop/images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kimbet::desktop {
namespace {

// The pixels of `pixbuf` as RGBA rows without padding; takes the reference.
main::Image rgba_of(GdkPixbuf* pixbuf) {
  // FALSE turns colour keying off, so the three zeros go unused; a picture without alpha becomes
  // fully opaque.
  GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  g_object_unref(pixbuf);
  main::Image image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(with_alpha));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(with_alpha));
  const int stride = gdk_pixbuf_get_rowstride(with_alpha);
  const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(with_alpha));
  image.rgba.reserve(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    // Rows start a stride apart, which may be more than width * 4. A 3 by 2 image copies 12 bytes
    // per row, 24 in all.
    image.rgba.append(pixels + std::size_t(row) * stride, std::size_t{image.width} * 4);
  }
  g_object_unref(with_alpha);
  return image;
}

// Frees the error. A null one, from a loader that finished without a picture, gets the fixed text.
Result<main::Image> failed(GError* error) {
  error::Error failure = error::Error::io(error ? error->message : "the image could not be read");
  if (error) g_error_free(error);
  return failure;
}

Result<main::Image> from_bytes(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                            bytes.size(), &error) &&
                    gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf, so it needs a reference of its own before the loader is released.
  if (pixbuf) g_object_ref(pixbuf);
  // A loader must be closed before its last reference goes; the null keeps the first error for the
  // caller.
  if (!read) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  if (!pixbuf) return failed(error);
  return rgba_of(pixbuf);
}

Result<main::Image> from_file(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) return failed(error);
  return rgba_of(pixbuf);
}

}  // namespace

main::ImageDecoder pixbuf_decoder() {
  return main::ImageDecoder{from_bytes, from_file};
}

}  // namespace kimbet::desktop
