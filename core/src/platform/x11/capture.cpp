#include "platform/x11/capture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <future>
#include <memory>
#include <optional>

#include "png/png.h"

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

// The image's pixels as opaque RGBA. The usual true-colour layout (32-bit pixels, blue in
// the lowest byte) is reordered byte by byte; anything else is read pixel by pixel.
Picture rgba_of(const XImage& image) {
  Picture picture{
      static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), {}};
  picture.rgba.resize(std::size_t{4} * picture.width * picture.height);
  auto* out = reinterpret_cast<unsigned char*>(picture.rgba.data());
  const bool usual = image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
                     image.red_mask == 0xFF0000 && image.green_mask == 0xFF00 &&
                     image.blue_mask == 0xFF;
  const Channel red(image.red_mask);
  const Channel green(image.green_mask);
  const Channel blue(image.blue_mask);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.data) +
                      static_cast<std::size_t>(y) * image.bytes_per_line;
    if (usual) {
      for (int x = 0; x < image.width; ++x, out += 4) {
        out[0] = row[4 * x + 2];
        out[1] = row[4 * x + 1];
        out[2] = row[4 * x];
        out[3] = 0xFF;
      }
      continue;
    }
    for (int x = 0; x < image.width; ++x, out += 4) {
      const auto pixel = static_cast<std::uint32_t>(XGetPixel(const_cast<XImage*>(&image), x, y));
      out[0] = red.of(pixel);
      out[1] = green.of(pixel);
      out[2] = blue.of(pixel);
      out[3] = 0xFF;
    }
  }
  return picture;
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

std::optional<Picture> shared_pixels(const Connection& c, std::int32_t x, std::int32_t y,
                                     std::uint32_t width, std::uint32_t height) {
  if (!XShmQueryExtension(c.display())) return std::nullopt;
  SharedImage shared(c.display(), width, height);
  if (!shared.attached()) return std::nullopt;
  ErrorTrap trap(c.display());
  if (!XShmGetImage(c.display(), c.root(), shared.image(), x, y, AllPlanes) || trap.sync() != 0)
    return std::nullopt;
  return rgba_of(*shared.image());
}

}  // namespace

Result<Picture> pixels(const Connection& c, std::int32_t x, std::int32_t y, std::uint32_t width,
                       std::uint32_t height) {
  if (auto picture = shared_pixels(c, x, y, width, height)) return std::move(*picture);
  ErrorTrap trap(c.display());
  Image image(XGetImage(c.display(), c.root(), x, y, width, height, AllPlanes, ZPixmap));
  if (const int code = trap.sync(); code != 0 || !image)
    return error::Error::io("the screen could not be read: " +
                            (code ? error_text(c.display(), code) : std::string("no image")));
  return rgba_of(*image);
}

Result<Shot> shoot(const std::string& display_name, std::size_t index) {
  const Connection c = KIMBET_TRY(Connection::open(display_name));
  const std::vector<Monitor> listed = monitors(c);
  if (index >= listed.size()) return error::Error::io("monitor gone");
  const Monitor& monitor = listed[index];
  const Picture picture =
      KIMBET_TRY(pixels(c, monitor.x, monitor.y, monitor.width, monitor.height));
  auto png = png::encode(picture, png::Filters::Sub);
  if (!png.ok()) return error::Error::io(png.error().text());
  return Shot{monitor, std::move(*png), picture.width, picture.height};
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
