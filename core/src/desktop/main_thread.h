#pragma once
// main::MainThread over the GLib main context of the thread that made it.

#include <thread>

#include "main/main_thread.h"

namespace kimbet::desktop {

class MainThread final : public main::MainThread {
 public:
  // The calling thread becomes the main thread.
  MainThread();
  bool current() const override;
  void post(std::function<void()> work) override;

 private:
  std::thread::id id_;
};

}  // namespace kimbet::desktop
