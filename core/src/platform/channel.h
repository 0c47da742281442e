#pragma once
// A page's message channel, behind a seam: a long-running command (a workspace search)
// hands its messages to the page one by one while it runs. The desktop delivers them to
// the page's callback; tests and the headless driver collect them.

#include <string>

namespace kimbet::platform {

class Channel {
 public:
  virtual ~Channel() = default;
  // Hands one message, a JSON text, to the page. False once the page no longer takes
  // messages (its window closed or its page was replaced); later sends stay false.
  virtual bool send(std::string message) = 0;
};

}  // namespace kimbet::platform
