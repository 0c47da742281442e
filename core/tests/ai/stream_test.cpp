// The stream runner: reading server-sent events within their limits, and whole jobs
// against the scripted service for each wire.

#include <gtest/gtest.h>

#include "ai/stream.h"
#include "http/loopback.h"
#include "print_error.h"

namespace kimbet::ai {
namespace {

using namespace std::chrono_literals;
using kimbet::testing::Loopback;
using Reply = Loopback::Reply;

// Records every event's data and answers a delta of it; "end" ends the answer.
class Recorder final : public providers::Wire {
 public:
  Result<providers::Request> request(const providers::Provider&, const support::Url&,
                                     std::string_view, const providers::Prompt&,
                                     std::optional<std::string_view>) const override {
    return error::Error::io("unused");
  }
  // The delta's text is empty whatever the data was, so these tests look at the recorded events
  // and not at appended text. The second field is true for "end" alone and tells the stream that
  // the answer is complete.
  Result<providers::Delta> parse_event(std::string_view data) const override {
    events.emplace_back(data);
    return providers::Delta{"", data == "end"};
  }
  error::Error map_status(const providers::Provider&, std::uint16_t,
                          std::string_view) const override {
    return error::Error::io("unused");
  }
  // Mutable because parse_event is const in the interface but has to record here.
  mutable std::vector<std::string> events;
};

const EventStream::Append kIgnore = [](std::string_view) -> Status { return {}; };

// Each piece is a separate feed to one stream, so the places where the list is split are the
// places where the bytes are split, and unfinished lines carry over from one piece to the next.
std::vector<std::string> events_of(std::initializer_list<std::string_view> pieces) {
  Recorder wire;
  EventStream stream(wire);
  for (std::string_view piece : pieces) EXPECT_TRUE(stream.feed(piece, kIgnore));
  return wire.events;
}

TEST(AiEventStream, LinesAndEvents) {
  using Events = std::vector<std::string>;
  // A blank line closes an event with either LF or CRLF. Just one space after the colon is
  // dropped, so two spaces leave " a".
  EXPECT_EQ(events_of({"data:a\n\ndata: a\r\n\r\ndata:  a\n\n"}), (Events{"a", "a", " a"}));
  EXPECT_EQ(events_of({"data: one\ndata: two\n\n"}), (Events{"one\ntwo"}));
  // Other fields and the comment line add nothing. Neither does "data" without a colon: had it
  // counted as an empty data line, the result would be "\nv".
  EXPECT_EQ(events_of({"event: x\nid: 1\nretry: 5\n: note\ndata\ndat\ndata: v\n\n"}),
            (Events{"v"}));
  // An event without a data line is not parsed at all, while one with empty data is, which gives a
  // single empty string.
  EXPECT_EQ(events_of({"event: ping\n\n", "data: \n\n"}), (Events{""}));
  // The splits fall inside the field name, between the two bytes of é, and between the two
  // newlines. Decoding a piece as soon as it arrives would reject the lone \xC3.
  EXPECT_EQ(events_of({"da", "ta: \xC3", "\xA9", "\n", "\n"}), (Events{"é"}));
  // An event not closed before the body ends is never read.
  EXPECT_EQ(events_of({"data: a\n\ndata: b\n"}), (Events{"a"}));
  // Once the end is signalled, the events after it in the same piece are not parsed.
  EXPECT_EQ(events_of({"data: end\n\ndata: after\n\n"}), (Events{"end"}));
}

error::Error limit(std::string subject, std::string size) {
  return messages::Message("backend.limit").value("subject", subject).value("limit", size);
}

TEST(AiEventStream, Limits) {
  Recorder wire;
  {
    EventStream stream(wire);
    // A colon, 1022 letters and a newline make 1024 bytes, so 1024 such lines are 1 MiB and eight
    // feeds reach exactly 8 MiB. Comments yield no event but still count towards the total, and
    // their newlines keep the smaller SSE limit out of play.
    const std::string comment = ":" + std::string(1022, 'x') + "\n";
    std::string mebibyte;
    for (int i = 0; i < 1024; ++i) mebibyte += comment;
    for (int i = 0; i < 8; ++i) {
      const Status fed = stream.feed(mebibyte, kIgnore);
      ASSERT_TRUE(fed) << i << fed.error().debug();
    }
    EXPECT_EQ(stream.feed("x", kIgnore).error(), limit("AI", "8 MiB"));
  }
  {
    EventStream stream(wire);
    // With no newline the whole piece is one unfinished line. Exactly 1048576 bytes are accepted
    // and the next byte is refused.
    EXPECT_TRUE(stream.feed(std::string(1048576, 'x'), kIgnore));
    EXPECT_EQ(stream.feed("x", kIgnore).error(), limit("AI SSE", "1 MiB"));
  }
  {
    EventStream stream(wire);
    // Each line is below 1 MiB, but both belong to one open event and together hold 1200000 bytes
    // of data. The limit therefore covers the joined event as well as a single line.
    EXPECT_TRUE(stream.feed("data: " + std::string(600000, 'x') + "\n", kIgnore));
    EXPECT_EQ(stream.feed("data: " + std::string(600000, 'x') + "\n", kIgnore).error(),
              limit("AI SSE", "1 MiB"));
  }
  {
    EventStream stream(wire);
    // \xC3 opens a two-byte character and \x28 cannot continue it, so the line is not UTF-8.
    EXPECT_EQ(stream.feed("data: \xC3\x28\n\n", kIgnore).error(),
              error::Error(messages::Message("backend.invalid").label("subject", "backend.utf8")));
  }
}

// A job's settings that reach the service as the given provider.
Work work_for(const Loopback& service, std::string_view provider) {
  Work work{{},
            {platform::Secret(std::string_view("sk-1")), std::nullopt},
            "Fix this",
            Endpoints::built_in()};
  work.config.enabled = true;
  work.config.provider = std::string(provider);
  work.config.model = "m-1";
  // The custom provider takes its address from the settings. For the others the built-in base is
  // replaced, so that no test reaches a real service.
  if (provider == "custom")
    work.config.custom_base_url = service.url("/v1/");
  else
    work.endpoints.bases[std::string(provider)] = service.url("/base");
  return work;
}

// The text is kept beside the result because a failed job may still have delivered part of an
// answer.
struct Ran {
  Result<JobState> ended;
  std::string text;
};

// The reply is set up before the job starts, since stream_job returns only when the job has ended.
// The text is then copied out under the output's lock.
Ran run(Loopback& service, std::string_view provider, Reply reply) {
  service.serve_any(std::move(reply));
  Job job("main");
  Result<JobState> ended = stream_job(work_for(service, provider), job);
  return {std::move(ended), job.output.with([&](auto& locked) { return locked.text; })};
}

// An event stream of these pieces, 5 ms apart, in chunks or with a length.
Reply events(std::vector<std::string> bodies, bool chunked = true) {
  Reply reply("");
  reply.headers = {{"Content-Type", "text/event-stream"}};
  reply.pieces = std::move(bodies);
  reply.pause = 5ms;
  reply.chunked = chunked;
  return reply;
}

TEST(AiStreamJob, EachWireStreamsItsAnswer) {
  // The text is pasted into the JSON as it stands, so it must not contain anything that needs
  // escaping.
  const auto openai = [](std::string text) {
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + text + "\"}}]}\n\n";
  };
  // Each wire signals its end in its own way: [DONE] for openai and custom, message_stop for
  // anthropic, and a finishReason on the last text for gemini. Some pieces carry two events, so
  // the pieces sent do not match the events one to one.
  const std::vector<std::pair<std::string_view, std::vector<std::string>>> streams = {
      {"openai", {openai("Hel"), openai("lo"), "data: [DONE]\n\n"}},
      {"custom", {": keep-alive\r\n\r\n" + openai("Hel") + openai("lo"), "data: [DONE]\n\n"}},
      {"anthropic",
       {"event: message_start\ndata: {\"type\":\"message_start\"}\n\n",
        "data: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Hel\"}}"
        "\n\n",
        "data: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"lo\"}}\n\n"
        "data: {\"type\":\"message_stop\"}\n\n"}},
      {"gemini",
       {"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Hel\"}]}}]}\n\n",
        "data: "
        "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"lo\"}]},\"finishReason\":\"STOP\"}]}"
        "\n\n"}},
  };
  for (const auto& [provider, bodies] : streams) {
    Loopback service;
    const Ran ran = run(service, provider, events(bodies));
    ASSERT_TRUE(ran.ended) << provider << ran.ended.error().debug();
    EXPECT_EQ(*ran.ended, JobState::Done) << provider;
    EXPECT_EQ(ran.text, "Hello") << provider;
    const auto received = service.requests();
    ASSERT_EQ(received.size(), 1u);
    // The search runs over the raw JSON body, so it works only while the first 40 bytes of the
    // prompt hold nothing that JSON escapes.
    EXPECT_NE(received[0].body.find(std::string(SYSTEM_PROMPT.substr(0, 40))), std::string::npos);
    EXPECT_NE(received[0].body.find("Fix this"), std::string::npos);
  }
}

TEST(AiStreamJob, FailuresKeepWhatArrived) {
  const std::string hello =
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Hello\"}}]}\n\n";
  // The JSON escape decodes to a space and a newline. Characters did arrive, but an answer of
  // white space alone counts as empty.
  const std::string blank =
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\" \\n\"}}]}\n\n";
  struct Case {
    std::string name;
    Reply reply;
    error::Error error;
    std::string text;
  };
  const Reply unauthorized(R"({"error":{"code":"invalid_api_key"}})", 401);
  // The job has to report the 302 itself and not follow the Location header.
  Reply redirect("", 302);
  redirect.headers = {{"Location", "http://127.0.0.1:1/"}};
  Reply huge_page("", 500);
  huge_page.headers = {{"Content-Type", "text/html"}};
  // 32 pieces of 65536 bytes make a 2 MiB page. The expected error still depends on the status 500
  // and not on the size or content of the body.
  huge_page.pieces.assign(32, std::string(65536, '<'));
  Reply truncated = events({hello});
  // Cutting a chunked reply breaks the transfer itself and gives aiStream. The "early close" case
  // has a length and arrives whole but lacks [DONE], which gives aiInterrupted.
  truncated.ending = Loopback::Ending::Cut;
  const Case cases[] = {
      {"early close", events({hello}, false), messages::Message("backend.aiInterrupted"), "Hello"},
      {"broken chunks", truncated, messages::Message("backend.aiStream"), "Hello"},
      {"blank", events({blank, "data: [DONE]\n\n"}), messages::Message("backend.aiEmpty"), " \n"},
      {"refused key", unauthorized, providers::http_error(401, "backend.aiAuthentication"), ""},
      {"redirect", redirect, providers::http_error(302, "backend.aiRedirect"), ""},
      {"error page", huge_page, providers::http_error(500, "backend.aiService"), ""},
      {"bad event", events({hello, "data: {\"choices\":1}\n\n"}),
       messages::Message("backend.aiStream"), "Hello"},
  };
  for (const Case& c : cases) {
    Loopback service;
    const Ran ran = run(service, "custom", c.reply);
    ASSERT_FALSE(ran.ended) << c.name;
    EXPECT_EQ(ran.ended.error(), c.error) << c.name;
    EXPECT_EQ(ran.text, c.text) << c.name;
    // One request per case shows that a failure is not retried.
    EXPECT_EQ(service.requests().size(), 1u) << c.name;
  }
}

TEST(AiStreamJob, AnswerOverOneMebibyteFails) {
  // Two pieces of 524288 letters fill the answer to exactly 1 MiB, while each event stays under
  // the SSE limit of the same size. The third adds one letter too many: the job fails, and the
  // text keeps its 1048576 bytes without that letter.
  const std::string piece = "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" +
                            std::string(512 * 1024, 'a') + "\"}}]}\n\n";
  Loopback service;
  const Ran ran =
      run(service, "openai",
          events({piece, piece,
                  "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"a\"}}]}\n\n"}));
  EXPECT_EQ(ran.ended.error(), limit("AI", "1 MiB"));
  EXPECT_EQ(ran.text.size(), 1048576u);
}

TEST(AiStreamJob, CancelEndsAStalledOrConnectingJob) {
  Loopback service;
  // The service sends one comment and then goes silent, so nothing but the cancel can end the job
  // with this result.
  Reply waiting = events({": waiting\n\n"});
  waiting.ending = Loopback::Ending::Stall;
  service.serve_any(waiting);
  Job job("main");
  // stream_job blocks this thread, so the cancel has to come from another one. The thread borrows
  // job by reference and is joined before job goes away.
  std::thread cancel([&job] {
    std::this_thread::sleep_for(100ms);
    job.cancel();
  });
  const Result<JobState> ended = stream_job(work_for(service, "openai"), job);
  cancel.join();
  // Cancelling is an outcome and not an error, so the result holds a value.
  EXPECT_EQ(*ended, JobState::Cancelled);

  Job raised("main");
  // A job cancelled before it starts must not contact the service: the count below is still the
  // one request of the first job.
  raised.cancel();
  EXPECT_EQ(*stream_job(work_for(service, "openai"), raised), JobState::Cancelled);
  EXPECT_EQ(service.requests().size(), 1u);
}

}  // namespace
}  // namespace kimbet::ai
