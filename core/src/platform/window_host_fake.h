#pragma once
// platform::FakeWindowHost: windows kept in memory. It is the window host of the headless
// driver (where it starts empty) and of the tests, which seed windows and monitors, make
// chosen builds or destroys fail, and read back what was done.

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_host.h"

namespace kimbet::platform {

class FakeWindowHost final : public WindowHost {
 public:
  struct Window {
    WindowPlan plan;  // size and position as last set
    bool minimized = false;
    bool visible = true;
    bool overlay = false;
  };

  // Adds a window as if the desktop had made it (no call is logged).
  void add(std::string label, double width = 1320, double height = 860, bool minimized = false) {
    std::lock_guard guard(lock_);
    WindowPlan plan;
    plan.label = label;
    plan.width = width;
    plan.height = height;
    windows_[std::move(label)] = Window{std::move(plan), minimized};
  }
  void set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard guard(lock_);
    monitors_ = std::move(monitors);
  }
  // Makes every later build or destroy of that label fail.
  void fail_build(std::string label) {
    std::lock_guard guard(lock_);
    failing_builds_.insert(std::move(label));
  }
  void fail_destroy(std::string label) {
    std::lock_guard guard(lock_);
    failing_destroys_.insert(std::move(label));
  }

  // The window, or none.
  std::optional<Window> window(std::string_view label) const {
    std::lock_guard guard(lock_);
    const auto found = windows_.find(std::string(label));
    if (found == windows_.end()) return std::nullopt;
    return found->second;
  }
  // Every call that changed something, in order: "build {label}", "destroy {label}",
  // "resize {label}", "move {label}", "center {label}", "unminimize {label}",
  // "focus {label}", "show {label}", "hide {label}", "overlay {label}".
  std::vector<std::string> calls() const {
    std::lock_guard guard(lock_);
    return calls_;
  }

  bool has(std::string_view label) override {
    std::lock_guard guard(lock_);
    return windows_.contains(std::string(label));
  }
  std::vector<std::string> labels() override {
    std::lock_guard guard(lock_);
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
  }
  Status build(const WindowPlan& plan) override {
    std::lock_guard guard(lock_);
    calls_.push_back("build " + plan.label);
    if (failing_builds_.contains(plan.label)) return error::Error::io("window could not be built");
    windows_[plan.label] = Window{plan, false, !plan.hidden};
    return {};
  }
  Status destroy(std::string_view label) override {
    std::lock_guard guard(lock_);
    calls_.push_back("destroy " + std::string(label));
    if (failing_destroys_.contains(std::string(label)))
      return error::Error::io("window could not be closed");
    windows_.erase(std::string(label));
    return {};
  }
  void resize(std::string_view label, double width, double height) override {
    change(label, "resize", [&](Window& window) {
      window.plan.width = width;
      window.plan.height = height;
    });
  }
  void move(std::string_view label, Point position) override {
    change(label, "move", [&](Window& window) {
      window.plan.position = position;
      window.plan.centered = false;
    });
  }
  void center(std::string_view label) override {
    change(label, "center", [](Window& window) {
      window.plan.position.reset();
      window.plan.centered = true;
    });
  }
  std::vector<Monitor> monitors() override {
    std::lock_guard guard(lock_);
    return monitors_;
  }
  void unminimize(std::string_view label) override {
    change(label, "unminimize", [](Window& window) { window.minimized = false; });
  }
  void focus(std::string_view label) override {
    // Like the desktop, a minimised or hidden window does not take the focus.
    change(label, "focus", [this](Window& window) {
      if (!window.minimized && window.visible) focused_ = window.plan.label;
    });
  }
  Status show(std::string_view label) override {
    return existing(label, "show", [](Window& window) { window.visible = true; });
  }
  Status hide(std::string_view label) override {
    return existing(label, "hide", [this](Window& window) {
      window.visible = false;
      if (focused_ == window.plan.label) focused_.clear();
    });
  }
  Result<WindowState> state(std::string_view label) override {
    std::lock_guard guard(lock_);
    const auto found = windows_.find(std::string(label));
    if (found == windows_.end())
      return error::Error::io("no window labelled " + std::string(label));
    const Window& window = found->second;
    return WindowState{.visible = window.visible,
                       .focused = focused_ == window.plan.label,
                       .position = window.plan.position.value_or(Point{}),
                       .width = window.plan.width,
                       .height = window.plan.height};
  }
  Status make_overlay(std::string_view label) override {
    return existing(label, "overlay", [](Window& window) { window.overlay = true; });
  }
  // The label of the window that last took the focus; empty when none did.
  std::string focused() const {
    std::lock_guard guard(lock_);
    return focused_;
  }

 private:
  template <class F>
  void change(std::string_view label, std::string_view what, F&& apply) {
    std::lock_guard guard(lock_);
    calls_.push_back(std::string(what) + " " + std::string(label));
    const auto found = windows_.find(std::string(label));
    if (found != windows_.end()) apply(found->second);
  }

  // As `change`, failing for a window that does not exist.
  template <class F>
  Status existing(std::string_view label, std::string_view what, F&& apply) {
    std::lock_guard guard(lock_);
    calls_.push_back(std::string(what) + " " + std::string(label));
    const auto found = windows_.find(std::string(label));
    if (found == windows_.end())
      return error::Error::io("no window labelled " + std::string(label));
    apply(found->second);
    return {};
  }
  mutable std::mutex lock_;
  std::map<std::string, Window> windows_;
  std::vector<Monitor> monitors_;
  std::set<std::string> failing_builds_;
  std::set<std::string> failing_destroys_;
  std::vector<std::string> calls_;
  std::string focused_;
};

}  // namespace kimbet::platform
