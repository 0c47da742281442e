#pragma once
// The stream runner: the network work of one AI job on its own worker thread. It sends
// the chat request through the provider's wire, reads the server-sent events, appends the
// answer's pieces to the job and records how the job ended, racing all of it against the
// job's cancel signal.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/client.h"
#include "ai/config.h"
#include "ai/credentials.h"
#include "ai/endpoints.h"
#include "ai/job.h"
#include "ai/providers/providers.h"

namespace kimbet::ai {

// The reader of one server-sent event stream: lines, "data:" values, events, and what the
// wire makes of each, within the stream's limits.
class EventStream {
 public:
  // Told each non-empty piece of answer text; its error ends the stream.
  using Append = std::function<Status(std::string_view text)>;

  explicit EventStream(const providers::Wire& wire) : wire_(wire) {}

  // Takes the next piece of the body. Fails with "backend.limit" ("AI", "8 MiB") past
  // 8,388,608 bytes of body, ("AI SSE", "1 MiB") when a line and its event's data pass
  // 1,048,576 bytes, "backend.invalid" (subject "backend.utf8") for event data that is not
  // UTF-8, the wire's error of an event, or the error of `append`.
  Status feed(std::string_view piece, const Append& append);
  // The wire reported the end of the answer; nothing after the piece that said so is read.
  bool finished() const { return finished_; }

 private:
  Status end_line(const Append& append);
  Status end_event(const Append& append);

  const providers::Wire& wire_;
  std::uint64_t received_ = 0;
  std::string line_;
  std::string data_;  // the event's "data:" values, each followed by a line feed
  bool finished_ = false;
};

// What a job's worker is handed: the settings with the job's provider and model, the
// secrets, the user message and where the providers are.
struct Work {
  config::Config config;
  config::Secrets secrets;  // overwritten with zeros when the work is released
  std::string user;
  Endpoints endpoints;
};

// The fixed system prompt of every job and of the key test.
extern const std::string_view SYSTEM_PROMPT;

// The time-outs of a writing job: read 60 s, connect 15 s, total 300 s.
extern const proxy::Timeouts kJobTimeouts;

// How a chat exchange whose status was 2xx ended.
enum class Chat : std::uint8_t { Complete, Stopped, Cancelled };

// Sends the chat request to the configured provider and hands the 2xx body to `body`
// piece by piece. Fails with "backend.invalid" (subject "ui.aiSettings") for an unknown
// provider, the endpoint's, proxy's, client's or wire's error, `network_error` of a failed
// exchange, or, for a status outside 200-299, the wire's `map_status` of at most about 64 KiB
// of the body.
Result<Chat> send_chat(const config::Config& config, const Endpoints& endpoints,
                       const config::Secrets& secrets, const providers::Prompt& prompt,
                       const proxy::Timeouts& timeouts,
                       const std::function<proxy::Flow(std::string_view)>& body,
                       Signal* cancel = nullptr);

// The job's network work: Done or Cancelled, or the error that ended it ("backend.aiInterrupted"
// when the body ends before the answer did, "backend.aiEmpty" for a blank answer,
// "backend.limit" ("AI", "1 MiB") for a longer one, and those of send_chat and EventStream).
Result<JobState> stream_job(const Work& work, Job& job);

// The body of a job's worker thread: runs stream_job and records its outcome in the job.
void run_job(std::unique_ptr<Work> work, std::shared_ptr<Job> job);

namespace proxy {
// The error of a failed exchange: "backend.aiTimeout" for a time-out, "backend.aiProxyConnect"
// (route Custom) or "backend.aiConnect" for a connection that could not be made, else
// "backend.aiStream".
error::Error network_error(const Ended& ended, Route route);
}  // namespace proxy

}  // namespace kimbet::ai
