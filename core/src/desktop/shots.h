#pragma once
// The desktop's part of screenshots: the toolkit's side of their host (events to pages and
// the save chooser) and the frame scheme, which serves the pictures of the capture on
// screen to the overlays' pages.

#include <webkit2/webkit2.h>

#include <memory>

#include "desktop/web_views.h"
#include "engine/engine.h"
#include "main/main_thread.h"
#include "screenshot/desktop/shell.h"
#include "support/pool.h"

namespace kimbet::desktop {

class ShotShell final : public screenshot::desktop::Shell {
 public:
  ShotShell(std::shared_ptr<WebViews> views, main::MainThread& main)
      : views_(std::move(views)), main_(main) {}
  Status emit(std::string_view label, std::string_view event,
              const nlohmann::json& payload) override;
  // The desktop's own chooser, over no window; refused with Io on the main thread.
  Result<std::optional<std::filesystem::path>> choose_save(
      std::string_view name, const std::optional<std::filesystem::path>& folder) override;

 private:
  std::shared_ptr<WebViews> views_;
  main::MainThread& main_;
};

// "kimbet-shot:" addresses: the path without its leading "/"s, neither decoded nor with the
// query, names a frame (screenshot::Shots::frame). The answer is 200 with the PNG and the
// headers "Access-Control-Allow-Origin: *" (the page draws the picture on its canvas and
// reads it back), "Cache-Control: no-store" and "Content-Type: image/png", logged "frame
// {name}: found, {n} bytes"; else 404 without a body or type: "frame {name}: not found",
// "frame {name}: refused to {label}" for a page that is not an overlay's (a frame is a
// picture of the whole screen), and no line before the Engine exists. Frames are read on
// the pool, and the answer is given on the main thread.
class FrameScheme {
 public:
  FrameScheme(WebViews& views, main::MainThread& main, support::Pool& pool)
      : views_(views), main_(main), pool_(pool) {}
  // Registers the scheme on the context (secure and CORS-enabled); this must outlive it.
  void register_on(WebKitWebContext* context);
  // From now on frames come from `engine`. Main thread.
  void attach(const std::shared_ptr<Engine>& engine) { engine_ = engine; }

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);

  WebViews& views_;
  main::MainThread& main_;
  support::Pool& pool_;
  std::weak_ptr<Engine> engine_;
};

}  // namespace kimbet::desktop
