#pragma once
// ai::Signal: the cancel signal of one piece of network work. Raising it is remembered and
// wakes the transfer that waits on it at once; raising it after the work ended changes
// nothing anyone looks at.

#include <atomic>
#include <mutex>

typedef void CURLM;

namespace kimbet::ai {

class Signal {
 public:
  // Sets the signal and wakes the transfer waiting on it, if one is.
  void raise();
  bool raised() const { return raised_.load(); }

  // While a transfer runs on `multi`, raising the signal wakes it; `detach` before the
  // handle goes away.
  void attach(CURLM* multi);
  void detach();

 private:
  std::atomic<bool> raised_{false};
  std::mutex lock_;
  CURLM* waiting_ = nullptr;
};

}  // namespace kimbet::ai
