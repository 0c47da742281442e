/*
 * Carries messages from any thread to one page as scripts. The page's life flag is checked at
 * sending and again on the main thread, and the weak reference lets the views go while work is
 * still queued.
 */
#include "desktop/page_channel.h"

#include <fmt/format.h>

#include "desktop/web_views.h"
#include "support/json_text.h"

namespace kimbet::desktop {

PageChannel::PageChannel(main::MainThread& main, std::weak_ptr<WebViews> views, std::string label,
                         std::uint64_t id, PageLife life)
    : main_(main), views_(std::move(views)), label_(std::move(label)), id_(id), life_(life) {}

bool PageChannel::send(std::string message) {
  if (!life_->load()) return false;
  main_.post([views = views_, label = label_, life = life_, script = channel_script(id_, message)] {
    // The page may have gone between the send and now.
    const auto held = views.lock();
    if (held && life->load()) held->run_script(label, script);
  });
  // Says only that the script was queued; the later check may still drop it.
  return true;
}

// Id 7 with the message hi gives `window.__KIMBET__ && window.__KIMBET__.channel(7, "hi");`, which
// does nothing in a page without that object.
std::string channel_script(std::uint64_t id, const std::string& message) {
  std::string script = fmt::format("window.__KIMBET__ && window.__KIMBET__.channel({}, ", id);
  support::json::append_string(script, message);
  script += ");";
  return script;
}

}  // namespace kimbet::desktop
