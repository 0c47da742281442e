/*
 * Puts saved windows back, opens new ones and closes them in a fixed order, leaving the effects to
 * the WindowHost and the Closing callbacks. At start, restore filters sessions by label and
 * validates them, then adjusts the existing main window or passes the session to create; both
 * paths ask visible_position for a place. new_window also goes through create, but without a
 * snapshot, so validation and placement are skipped. A failure returned through KIMBET_TRY leaves
 * the steps already taken as they are.
 */
#include "session/windows.h"

#include "support/diagnostics.h"
#include "support/uuid.h"

namespace kimbet::session::desktop {
namespace {

constexpr std::string_view kPage = "index.html";
constexpr std::string_view kTitle = "Kimbet";
constexpr double kMinWidth = 420;
constexpr double kMinHeight = 320;
constexpr double kWidth = 1320;
constexpr double kHeight = 860;
// How much of a window must stay on a monitor for its saved place to be kept.
constexpr double kVisibleMargin = 80;

}  // namespace

bool document_window(std::string_view label) {
  return !label.starts_with("shot-") && !label.starts_with("kimbet-capture-");
}

bool restorable_label(std::string_view label) {
  constexpr std::string_view kPrefix = "window-";
  return label == "main" ||
         (label.starts_with(kPrefix) && support::is_uuid(label.substr(kPrefix.size())));
}

std::optional<platform::Point> visible_position(platform::WindowHost& host,
                                                const WindowSnapshot& snapshot) {
  if (!snapshot.x || !snapshot.y) return std::nullopt;
  const double x = *snapshot.x;
  const double y = *snapshot.y;
  for (const platform::Monitor& monitor : host.monitors()) {
    // Written as a negation so that a NaN scale is skipped along with zero and negative ones,
    // before the divisions below.
    if (!(monitor.scale > 0)) continue;
    // Dividing by the scale brings the monitor into the snapshot's logical pixels: an edge at 3840
    // with scale 2 becomes 1920.
    const double left = monitor.x / monitor.scale;
    const double top = monitor.y / monitor.scale;
    const double right = left + monitor.width / monitor.scale;
    const double bottom = top + monitor.height / monitor.scale;
    // On a monitor spanning 0 to 1920, a window 1320 wide fits with x between -1240 and 1840, both
    // exclusive. The rule for y is stricter at the top: -1 is refused.
    if (x + snapshot.width > left + kVisibleMargin && x < right - kVisibleMargin && top <= y &&
        y < bottom - kVisibleMargin) {
      return platform::Point{x, y};
    }
  }
  return std::nullopt;
}

Status create(platform::WindowHost& host, const std::string& label,
              const WindowSnapshot* snapshot) {
  platform::WindowPlan plan;
  plan.label = label;
  plan.page = kPage;
  plan.title = kTitle;
  plan.width = kWidth;
  plan.height = kHeight;
  plan.min_width = kMinWidth;
  plan.min_height = kMinHeight;
  if (snapshot) {
    KIMBET_TRY(snapshot->validate());
    plan.width = snapshot->width;
    plan.height = snapshot->height;
    plan.position = visible_position(host, *snapshot);
    plan.centered = !plan.position;
  }
  return host.build(plan);
}

Result<std::string> new_window(platform::WindowHost& host) {
  std::string label = "window-" + support::uuid_v4();
  KIMBET_TRY(create(host, label, nullptr));
  return label;
}

Status close_window(platform::WindowHost& host, std::string_view label, bool quitting,
                    const Closing& closing) {
  std::size_t documents = 0;
  // Counted before anything is destroyed, so the closing window is still included: 2 means that
  // one other document window stays, 1 that this is the last.
  for (const std::string& other : host.labels()) documents += document_window(other) ? 1 : 0;
  if (!quitting && documents > 1) KIMBET_TRY(closing.forget_session());
  KIMBET_TRY(closing.window_closed());
  KIMBET_TRY(host.destroy(label));
  if (documents < 2) {
    closing.end_capture();
    for (const std::string& other : host.labels()) {
      if (other.starts_with("shot-")) (void)host.destroy(other);
    }
  }
  return {};
}

Status restore(platform::WindowHost& host, const std::vector<WindowSnapshot>& sessions) {
  bool main_saved = false;
  for (const WindowSnapshot& session : sessions) main_saved = main_saved || session.id == "main";
  for (const WindowSnapshot& session : sessions) {
    if (!restorable_label(session.id)) {
      support::diagnose("Session restore: skipped the session of window \"{}\"", session.id);
      continue;
    }
    KIMBET_TRY(session.validate());
    if (session.id == "main") {
      // A saved main session never creates the window; if the host has none, the session is passed
      // over.
      if (!host.has("main")) continue;
      host.resize("main", session.width, session.height);
      if (const auto position = visible_position(host, session)) {
        host.move("main", *position);
      } else {
        host.center("main");
      }
    } else if (!session.tabs.empty()) {
      // A session without tabs gets no window, though it was validated above and could have
      // stopped the restore.
      KIMBET_TRY(create(host, session.id, &session));
    }
  }
  // When the sessions produced no other window, main stays open, so the start does not end without
  // a window.
  if (!main_saved && host.labels().size() > 1) (void)host.destroy("main");
  return {};
}

}  // namespace kimbet::session::desktop
