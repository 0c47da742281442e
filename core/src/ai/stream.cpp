/*
 * Runs one AI job from the request to its recorded outcome. run_job calls stream_job, which has
 * send_chat make the exchange and feeds each piece of a 2xx body to an EventStream. That cuts the
 * bytes into lines and events, the wire turns an event into text, and the append callback adds the
 * text to the job's output under its lock. The body callback can only tell the transfer to go on
 * or stop, so an error found there is kept aside and returned after the exchange.
 */
#include "ai/stream.h"

#include <algorithm>
#include <cstring>

#include "support/unicode.h"
#include "support/utf8.h"

namespace kimbet::ai {
namespace {

// The first three limits are also spelled out as text in the calls of `limit`, so number and text
// must change together.
constexpr std::uint64_t kBodyLimit = 8 * 1024 * 1024;
constexpr std::size_t kEventLimit = 1024 * 1024;
constexpr std::size_t kAnswerLimit = 1024 * 1024;
constexpr std::size_t kErrorBodyLimit = 64 * 1024;

error::Error limit(std::string_view subject, std::string_view size) {
  return messages::Message("backend.limit").value("subject", subject).value("limit", size);
}

// The view does not own its bytes, so the secret must outlive it.
std::optional<std::string_view> viewed(const std::optional<platform::Secret>& secret) {
  if (!secret) return std::nullopt;
  return secret->view();
}

}  // namespace

const std::string_view SYSTEM_PROMPT =
    "You are a writing assistant inside a Markdown editor. Follow the instruction exactly. The "
    "text it applies to comes after the last line that reads ---, unless the instruction "
    "already contains it. Preserve Markdown. Output only what is asked: no preface, no closing "
    "remarks, and no code fence around the whole answer.";

const proxy::Timeouts kJobTimeouts{std::chrono::seconds(60), std::chrono::seconds(15),
                                   std::chrono::seconds(300)};

// A piece may end anywhere, even inside a line; the rest waits in line_ for the next call. "da"
// followed by "ta: x" and a line feed is read as the one line "data: x".
Status EventStream::feed(std::string_view piece, const Append& append) {
  received_ += piece.size();
  if (received_ > kBodyLimit) return limit("AI", "8 MiB");
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    line_.append(piece.substr(0, end));
    // Tested before the line is known to be complete, so a line without an end cannot grow past
    // the limit unnoticed.
    if (line_.size() + data_.size() > kEventLimit) return limit("AI SSE", "1 MiB");
    if (end == std::string_view::npos) break;
    KIMBET_TRY(end_line(append));
    piece.remove_prefix(end + 1);
  }
  return {};
}

Status EventStream::end_line(const Append& append) {
  // Lines may end in CR LF. With the CR left in place, the blank line that closes an event would
  // not look empty.
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.empty()) return end_event(append);
  if (line_.size() >= 5 && line_.compare(0, 5, "data:") == 0) {
    // Only one space after the colon belongs to the format: with two, the second is part of the
    // value.
    const std::size_t from = line_.size() > 5 && line_[5] == ' ' ? 6 : 5;
    data_.append(line_, from);
    data_ += '\n';
  }
  line_.clear();
  if (data_.size() > kEventLimit) return limit("AI SSE", "1 MiB");
  return {};
}

Status EventStream::end_event(const Append& append) {
  // Blank lines without data before them make no event. An empty "data:" line does make one, since
  // it left a line feed in data_.
  if (data_.empty()) return {};
  // Removes the line feed after the last value, so the values "a" and "b" are joined by exactly
  // one.
  data_.pop_back();
  // Checked on the whole event, because a piece of the body may end in the middle of a character.
  if (!support::utf8::valid(data_))
    return messages::Message("backend.invalid").label("subject", "backend.utf8");
  // Events that follow the end of the answer in the same piece are still cut and checked for
  // UTF-8, but no longer parsed.
  if (!finished_) {
    const providers::Delta delta = KIMBET_TRY(wire_.parse_event(data_));
    // Comes before finished_ is set from the same delta, so text that arrives together with the
    // end mark is kept.
    if (!delta.text.empty()) KIMBET_TRY(append(delta.text));
    finished_ = delta.done;
  }
  data_.clear();
  line_.clear();
  return {};
}

namespace proxy {
error::Error network_error(const Ended& ended, Route route) {
  switch (ended.kind) {
    case Ended::Kind::TimedOut:
      return messages::Message("backend.aiTimeout");
    case Ended::Kind::NoConnection:
      return messages::Message(route == Route::Custom ? "backend.aiProxyConnect"
                                                      : "backend.aiConnect");
    default:
      return messages::Message("backend.aiStream");
  }
}
}  // namespace proxy

Result<Chat> send_chat(const config::Config& config, const Endpoints& endpoints,
                       const config::Secrets& secrets, const providers::Prompt& prompt,
                       const proxy::Timeouts& timeouts,
                       const std::function<proxy::Flow(std::string_view)>& body, Signal* cancel) {
  const providers::Provider* provider = providers::find(config.provider);
  if (provider == nullptr)
    return messages::Message("backend.invalid").label("subject", "ui.aiSettings");
  const support::Url base = KIMBET_TRY(config.endpoint(endpoints));
  const proxy::Route route = proxy::route(config.proxy, base);
  proxy::Client client =
      KIMBET_TRY(proxy::client(config.proxy, viewed(secrets.proxy_password), base, timeouts));
  const providers::Wire& wire = providers::wire(provider->wire);
  providers::Request request =
      KIMBET_TRY(wire.request(*provider, base, config.model, prompt, viewed(secrets.key)));

  std::optional<std::uint16_t> failed_status;
  std::string error_body;
  const proxy::Receiver receiver{[&](std::uint16_t status) {
                                   // Relies on the status arriving before the body: it decides
                                   // whether pieces go to the caller or into error_body.
                                   if (status < 200 || status > 299) failed_status = status;
                                   return proxy::Flow::More;
                                 },
                                 [&](std::string_view piece) {
                                   if (!failed_status) return body(piece);
                                   error_body.append(piece);
                                   // The piece that crosses the limit has been added whole, so
                                   // error_body can exceed 64 KiB by part of a piece.
                                   return error_body.size() > kErrorBodyLimit ? proxy::Flow::Stop
                                                                              : proxy::Flow::More;
                                 }};
  const proxy::Ended ended = client.exchange(request, receiver, cancel);
  // Placed ahead of the returns below, so that every outcome of the exchange passes through it.
  for (providers::Header& header : request.headers)
    if (header.sensitive) platform::Secret(std::move(header.value)).wipe();
  // Tested first, so a cancelled exchange counts as cancelled even when a failing status had
  // already arrived.
  if (ended.kind == proxy::Ended::Kind::Cancelled) return Chat::Cancelled;
  // An error page ends however its reading ends: the status decides.
  if (failed_status) return wire.map_status(*provider, *failed_status, error_body);
  switch (ended.kind) {
    case proxy::Ended::Kind::Complete:
      return Chat::Complete;
    case proxy::Ended::Kind::Stopped:
      return Chat::Stopped;
    default:
      return proxy::network_error(ended, route);
  }
}

Result<JobState> stream_job(const Work& work, Job& job) {
  // A job cancelled before its work began sends nothing.
  if (job.signal->raised()) return JobState::Cancelled;
  const providers::Provider* provider = providers::find(work.config.provider);
  if (provider == nullptr)
    return messages::Message("backend.invalid").label("subject", "ui.aiSettings");
  EventStream events(providers::wire(provider->wire));
  std::optional<error::Error> failure;
  const EventStream::Append append = [&job](std::string_view text) -> Status {
    // The lock is held for one piece at a time, so the output can be read while the answer grows.
    auto output = job.output.lock();
    // A piece that would pass the limit is left out entirely; the text before it stays in the
    // output.
    if (output->text.size() + text.size() > kAnswerLimit) return limit("AI", "1 MiB");
    output->text.append(text);
    return {};
  };
  const auto body = [&](std::string_view piece) {
    if (Status fed = events.feed(piece, append); !fed) {
      failure = std::move(fed).error();
      return proxy::Flow::Stop;
    }
    // Stops as soon as the answer is complete instead of waiting for the server to close the
    // stream.
    return events.finished() ? proxy::Flow::Stop : proxy::Flow::More;
  };
  const providers::Prompt prompt{std::nullopt, std::string(SYSTEM_PROMPT), work.user};
  const Chat chat = KIMBET_TRY(send_chat(work.config, work.endpoints, work.secrets, prompt,
                                         kJobTimeouts, body, job.signal.get()));
  if (chat == Chat::Cancelled) return JobState::Cancelled;
  // send_chat reports a failed feed merely as Stopped, so the kept error must be looked at before
  // the answer is judged.
  if (failure) return *std::move(failure);
  // A body that ended without the wire's end mark may hold only part of the answer, so it does not
  // count as done.
  if (!events.finished()) return messages::Message("backend.aiInterrupted");
  if (job.output.with(
          [](const auto& output) { return support::unicode::trim(output.text).empty(); }))
    return messages::Message("backend.aiEmpty");
  return JobState::Done;
}

void run_job(std::unique_ptr<Work> work, std::shared_ptr<Job> job) {
  Result<JobState> ended = stream_job(*work, *job);
  {
    // The enclosing block releases this lock before job.reset(), which may destroy the job and the
    // output with it.
    auto output = job->output.lock();
    if (ended) {
      output->state = *ended;
    } else {
      output->state = JobState::Failed;
      output->error = std::move(ended).error();
    }
  }
  // Releases the secrets as soon as the outcome is recorded.
  work.reset();
  job.reset();
}

}  // namespace kimbet::ai
