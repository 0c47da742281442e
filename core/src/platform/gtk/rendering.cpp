#include "platform/gtk/rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string_view>

namespace kimbet::platform::gtk {
namespace {

// The EGL display over the same native display as `display`, or EGL_NO_DISPLAY.
EGLDisplay egl_display(GdkDisplay* display) {
  if (GDK_IS_X11_DISPLAY(display)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display),
                                 nullptr);
  }
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR,
                                 gdk_wayland_display_get_wl_display(display), nullptr);
  }
#endif
  return EGL_NO_DISPLAY;
}

bool lists(std::string_view extensions, std::string_view name) {
  for (std::size_t at = 0; at < extensions.size();) {
    const std::size_t end = std::min(extensions.find(' ', at), extensions.size());
    if (extensions.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool software_gl(GdkDisplay* display) {
  const EGLDisplay egl = display ? egl_display(display) : EGL_NO_DISPLAY;
  // Left initialized: the toolkit may share this display, and ending it would end theirs.
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return false;
  // The device that renders for the display says whether it is the processor's.
  const auto query_display = reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(
      eglGetProcAddress("eglQueryDisplayAttribEXT"));
  const auto query_device = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLAttrib device = 0;
  if (!query_display || !query_device || !query_display(egl, EGL_DEVICE_EXT, &device)) {
    return false;
  }
  const char* extensions = query_device(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
  return extensions && lists(extensions, "EGL_MESA_device_software");
}

}  // namespace kimbet::platform::gtk
