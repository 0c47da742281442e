#include "platform/x11/capture.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <bit>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "png/png.h"

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace kimbet::platform::x11 {
namespace {

struct DestroyImage {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, DestroyImage>;

// One channel of a pixel: the bits of `mask`, scaled to 8 bits.
struct Channel {
  unsigned shift = 0;
  unsigned bits = 0;
  explicit Channel(unsigned long mask)
      : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}
  unsigned char of(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
    return bits >= 8 ? static_cast<unsigned char>(value >> (bits - 8))
                     : static_cast<unsigned char>(value * 255 / ((1u << bits) - 1));
  }
};

// The image as a PNG file. The usual true-colour layout (32-bit pixels, blue in the lowest
// byte) is turned into RGBA where it lies and encoded from there; anything else is read
// pixel by pixel into a picture first.
Result<std::string> png_of(XImage& image) {
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  if (image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xFF0000 &&
      image.green_mask == 0xFF00 && image.blue_mask == 0xFF) {
    for (std::uint32_t y = 0; y < height; ++y) {
      auto* pixel = reinterpret_cast<unsigned char*>(image.data) +
                    static_cast<std::size_t>(y) * image.bytes_per_line;
      for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
        std::swap(pixel[0], pixel[2]);
        pixel[3] = 0xFF;  // the server leaves the fourth byte undefined
      }
    }
    return png::encode(
        png::Rows{width, height, image.data, static_cast<std::size_t>(image.bytes_per_line)},
        png::Filters::Sub);
  }
  Picture picture{width, height, {}};
  picture.rgba.resize(std::size_t{4} * width * height);
  auto* out = reinterpret_cast<unsigned char*>(picture.rgba.data());
  const Channel red(image.red_mask);
  const Channel green(image.green_mask);
  const Channel blue(image.blue_mask);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x, out += 4) {
      const auto pixel = static_cast<std::uint32_t>(XGetPixel(&image, x, y));
      out[0] = red.of(pixel);
      out[1] = green.of(pixel);
      out[2] = blue.of(pixel);
      out[3] = 0xFF;
    }
  return png::encode(picture, png::Filters::Sub);
}

// A shared-memory image attached to the server; detached and freed on destruction.
class SharedImage {
 public:
  SharedImage(Display* display, std::uint32_t width, std::uint32_t height) : display_(display) {
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                             ZPixmap, nullptr, &segment_, width, height);
    if (!image_) return;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height,
                            IPC_CREAT | 0600);
    if (segment_.shmid < 0) return;
    void* address = shmat(segment_.shmid, nullptr, 0);
    // Freed once both sides have let go of it, even when this process dies.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return;
    segment_.shmaddr = image_->data = static_cast<char*>(address);
    // The pages mapped in one call rather than one fault at a time as the pixels are read:
    // a frame of 3840x2160 is 8,100 pages. Without the call (before Linux 5.14) they fault.
    madvise(address, static_cast<std::size_t>(image_->bytes_per_line) * height,
            MADV_POPULATE_WRITE);
    segment_.readOnly = False;
    // A server on another machine, or in another memory namespace, refuses the segment.
    ErrorTrap trap(display);
    attached_ = XShmAttach(display, &segment_) && trap.sync() == 0;
  }
  ~SharedImage() {
    if (attached_) {
      ErrorTrap trap(display_);
      XShmDetach(display_, &segment_);
      trap.sync();
    }
    if (segment_.shmaddr) shmdt(segment_.shmaddr);
    if (image_) {
      image_->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(image_);
    }
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  bool attached() const { return attached_; }
  XImage* image() const { return image_; }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

// The rectangle of the root window through shared memory, as a PNG file; none when the
// server offers no shared memory to this client (another machine, another namespace).
std::optional<Result<std::string>> shared_png(const Connection& c, const Monitor& m) {
  if (!XShmQueryExtension(c.display())) return std::nullopt;
  SharedImage shared(c.display(), m.width, m.height);
  if (!shared.attached()) return std::nullopt;
  ErrorTrap trap(c.display());
  if (!XShmGetImage(c.display(), c.root(), shared.image(), m.x, m.y, AllPlanes) || trap.sync() != 0)
    return std::nullopt;
  return png_of(*shared.image());
}

// The monitor's rectangle of the root window as a PNG file, every window included.
Result<std::string> png_of(const Connection& c, const Monitor& m) {
  if (auto png = shared_png(c, m)) return std::move(*png);
  ErrorTrap trap(c.display());
  Image image(XGetImage(c.display(), c.root(), m.x, m.y, m.width, m.height, AllPlanes, ZPixmap));
  if (const int code = trap.sync(); code != 0 || !image)
    return error::Error::io("the screen could not be read: " +
                            (code ? error_text(c.display(), code) : std::string("no image")));
  return png_of(*image);
}

}  // namespace

Result<Shot> shoot(const std::string& display_name, std::size_t index) {
  const Connection c = KIMBET_TRY(Connection::open(display_name));
  const std::vector<Monitor> listed = monitors(c);
  if (index >= listed.size()) return error::Error::io("monitor gone");
  const Monitor& monitor = listed[index];
  auto png = png_of(c, monitor);
  if (!png.ok())
    return png.error().is(error::Kind::Io) ? std::move(png).error()
                                           : error::Error::io(png.error().text());
  return Shot{monitor, std::move(*png), monitor.width, monitor.height};
}

Result<Screen> capture(const std::string& display_name) {
  std::size_t count = 0;
  {
    const Connection c = KIMBET_TRY(Connection::open(display_name));
    count = monitors(c).size();
  }
  // std::async runs each on a thread of its own and hands back what it threw.
  auto windows = std::async(std::launch::async, [&] {
    auto c = Connection::open(display_name);
    return c.ok() ? window_list(*c) : std::vector<WindowInfo>{};
  });
  std::vector<std::future<Result<Shot>>> shots;
  for (std::size_t i = 0; i < count; ++i)
    shots.push_back(
        std::async(std::launch::async, [&display_name, i] { return shoot(display_name, i); }));
  Screen screen;
  std::optional<error::Error> failure;
  for (auto& shot : shots) {
    // Every thread is waited for, failed or not, before the answer.
    Result<Shot> taken = error::Error::io("capture failed");
    try {
      taken = shot.get();
    } catch (...) {
    }
    if (failure) continue;
    if (taken.ok())
      screen.shots.push_back(std::move(*taken));
    else
      failure = std::move(taken).error();
  }
  std::vector<WindowInfo> listed;
  try {
    listed = windows.get();
  } catch (...) {
  }
  if (failure) return std::move(*failure);
  screen.windows = std::move(listed);
  return screen;
}

}  // namespace kimbet::platform::x11
