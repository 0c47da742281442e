/*
 * Lets one thread cancel another's curl transfer; the lock keeps `detach` from finishing while
 * `raise` uses the handle.
 */
#include "ai/signal.h"

#include <curl/curl.h>

namespace kimbet::ai {

void Signal::raise() {
  raised_.store(true);
  std::lock_guard guard(lock_);
  if (waiting_ != nullptr) curl_multi_wakeup(waiting_);
}

void Signal::attach(CURLM* multi) {
  std::lock_guard guard(lock_);
  waiting_ = multi;
}

void Signal::detach() {
  std::lock_guard guard(lock_);
  waiting_ = nullptr;
}

}  // namespace kimbet::ai
