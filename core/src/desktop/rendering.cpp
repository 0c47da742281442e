#include "desktop/rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string_view>

namespace kimbet::desktop {
namespace {

bool lists(std::string_view extensions, std::string_view name) {
  for (std::size_t at = 0; at < extensions.size();) {
    const std::size_t end = std::min(extensions.find(' ', at), extensions.size());
    if (extensions.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

// Whether the device that renders for `egl`, initialized, is the processor's.
bool software_device(EGLDisplay egl) {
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

}  // namespace

bool software_gl(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  // Asked over a connection of its own, ended after: the toolkit's connection and any GL
  // on it are left as they were.
  Display* own = XOpenDisplay(DisplayString(gdk_x11_display_get_xdisplay(display)));
  if (!own) return false;
  bool software = false;
  const EGLDisplay egl = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, own, nullptr);
  if (egl != EGL_NO_DISPLAY && eglInitialize(egl, nullptr, nullptr)) {
    software = software_device(egl);
    eglTerminate(egl);
  }
  XCloseDisplay(own);
  return software;
}

}  // namespace kimbet::desktop
