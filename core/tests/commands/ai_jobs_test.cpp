// The AI job requests through commands::execute against the loopback server: a streamed
// answer polled to its end, cancel, release and the window's close, and the refusals of a
// start in their order.

#include <thread>

#include "ai/store.h"
#include "commands/fixture.h"
#include "http/loopback.h"

namespace kimbet::commands::testing {
namespace {

using namespace std::chrono_literals;
using kimbet::testing::Loopback;
using Reply = Loopback::Reply;

// One server-sent event carrying a content delta; the blank line ends it. The text goes into the
// JSON as it is, so it must not need escaping.
std::string chunk(std::string_view text) {
  return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + std::string(text) +
         "\"}}]}\n\n";
}

// An event stream of these pieces in chunks, `pause` apart, stalled after them or ended.
Reply events(std::vector<std::string> pieces, std::chrono::milliseconds pause,
             Loopback::Ending ending = Loopback::Ending::Finish) {
  // The body stays empty because the content travels in `pieces`.
  Reply reply("");
  reply.pieces = std::move(pieces);
  reply.pause = pause;
  reply.chunked = true;
  reply.ending = ending;
  return reply;
}

// Each test stores settings that point the "custom" provider at the loopback server, starts jobs
// through the command interface and follows them by polling with an offset. The server's ending
// decides a job's life: a finished stream ends it, a stalled one keeps it running until something
// cancels or releases it.
class AiJobRequests : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // After the base set-up, because storing the settings needs the engine's database.
    configure([](ai::config::Config&) {});
  }

  // Starts from the same defaults on each call, so changes do not add up: blanking the model in
  // one call and the base URL in the next leaves the second with model "m-1". It writes to the
  // store directly and so bypasses whatever a configureAi request does besides storing.
  void configure(const std::function<void(ai::config::Config&)>& change) {
    ai::config::Stored stored;
    stored.config.enabled = true;
    stored.config.provider = "custom";
    stored.config.custom_base_url = service.url("/v1");
    stored.config.model = "m-1";
    change(stored.config);
    ASSERT_TRUE(ai::store::set_ai_settings(engine->database, stored));
  }

  // The defaults make a request valid for an untouched document, so a test spells out only the
  // part it wants refused.
  std::string start_request(const std::string& document, std::uint64_t revision = 0,
                            std::string_view text = "Some text",
                            std::string_view instruction = "Fix") {
    return nlohmann::json{
        {"type", "startAi"},
        {"input",
         {{"id", document}, {"revision", revision}, {"text", text}, {"instruction", instruction}}}}
        .dump();
  }

  nlohmann::json poll(std::string_view window, const std::string& id, std::uint64_t offset) {
    return reply(window,
                 nlohmann::json{{"type", "aiUpdate"}, {"id", id}, {"offset", offset}}.dump());
  }

  // Polls from offset 0, each time at the answered offset, until the job has ended; answers
  // the last reply with the deltas joined in place of its own.
  nlohmann::json poll_to_end(std::string_view window, const std::string& id) {
    // There is no time limit, so the job must be bound to end: one on a stalled stream has to be
    // cancelled first.
    std::string joined;
    std::uint64_t offset = 0;
    for (;;) {
      nlohmann::json update = poll(window, id, offset);
      // Joined before the state is looked at, because the reply that reports the end can still
      // carry the last text.
      joined += update["delta"].get<std::string>();
      offset = update["offset"].get<std::uint64_t>();
      if (update["state"] != "running") {
        update["delta"] = joined;
        return update;
      }
      std::this_thread::sleep_for(10ms);
    }
  }

  Loopback service;
};

TEST_F(AiJobRequests, StreamsTheAnswerIntoTheJob) {
  // The second piece holds two events, so the reader must split on events and not on the pieces as
  // they arrive.
  service.serve_any(
      events({chunk("Hel"), chunk("lo ") + chunk("wörld"), "data: [DONE]\n\n"}, 30ms));
  const std::string document = untitled("main", "Some text");
  const nlohmann::json id = reply("main", start_request(document, 0, "Some text", "Fix it"));
  // A refused start would answer an object instead of an id, and the polling below could not work
  // with it.
  ASSERT_TRUE(id.is_string());
  EXPECT_EQ(id.get<std::string>().size(), 36u);
  const nlohmann::json ended = poll_to_end("main", id);
  EXPECT_EQ(ended["state"], "done");
  EXPECT_EQ(ended["delta"], "Hello wörld");
  EXPECT_TRUE(ended["error"].is_null());
  // The same delta can be fetched again; an offset inside a character is refused.
  EXPECT_EQ(poll("main", id, 6)["delta"], "wörld");
  // Offsets count UTF-8 bytes. In "Hello wörld" the w is byte 6 and the ö takes bytes 7 and 8, so
  // 6 is a valid start and 8 falls inside the ö.
  EXPECT_EQ(
      answer("main", R"({"type":"aiUpdate","id":)" + id.dump() + R"(,"offset":8})"),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.editRange"}}})");
  // The answer is 12 bytes long; an offset past its end gets the same refusal as one inside a
  // character.
  EXPECT_EQ(
      answer("main", R"({"type":"aiUpdate","id":)" + id.dump() + R"(,"offset":99})"),
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.editRange"}}})");
  const auto received = service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/v1/chat/completions");
  // In the raw string \n is the two-character JSON escape, as it stands in the body. The
  // instruction comes first, then the separator, then the text.
  EXPECT_NE(received[0].body.find(R"("content":"Fix it\n\n---\nSome text","role":"user")"),
            std::string::npos);
  // The "custom" provider was stored without a key, so no authorization goes out.
  EXPECT_EQ(received[0].header("Authorization"), "");
}

TEST_F(AiJobRequests, FailuresArriveAsTheJobsState) {
  service.serve_any(Reply(R"({"error":{"code":"invalid_api_key"}})", 401));
  const std::string document = untitled("main", "x");
  // The start itself succeeds and answers an id; the 401 shows only when the job is polled.
  const nlohmann::json id = reply("main", start_request(document));
  const nlohmann::json ended = poll_to_end("main", id);
  EXPECT_EQ(ended["state"], "failed");
  EXPECT_EQ(ended["error"],
            nlohmann::json::parse(
                R"({"code":"Localized","message":{"key":"backend.aiHttp",)"
                R"("labels":{"reason":"backend.aiAuthentication"},"values":{"status":"401"}}})"));
}

TEST_F(AiJobRequests, CancelReleaseAndClose) {
  // The stream stalls after one piece, so each job started here runs until the test ends it.
  service.serve_any(events({chunk("partial")}, 0ms, Loopback::Ending::Stall));
  const std::string document = untitled("main", "x");
  const nlohmann::json first = reply("main", start_request(document));
  // One running job per window.
  EXPECT_EQ(answer("main", start_request(document)),
            R"({"code":"Localized","message":{"key":"backend.taskBusy"}})");
  // To another window the job does not exist: the answer is the one for an unknown id, not one
  // about ownership.
  EXPECT_EQ(answer("window-2", R"({"type":"cancelAi","id":)" + first.dump() + "}"),
            R"({"code":"Localized","message":{"key":"backend.taskMissing"}})");
  while (poll("main", first, 0)["delta"] != "partial") std::this_thread::sleep_for(10ms);
  // Sent only once the loop above has seen "partial"; an earlier cancel could end the job with no
  // text and fail the delta check below.
  EXPECT_TRUE(reply("main", R"({"type":"cancelAi","id":)" + first.dump() + "}").is_null());
  const nlohmann::json cancelled = poll_to_end("main", first);
  EXPECT_EQ(cancelled["state"], "cancelled");
  EXPECT_EQ(cancelled["delta"], "partial");
  // Cancelling a job that has already ended is accepted and changes nothing, so a page may cancel
  // without first checking the state.
  EXPECT_TRUE(reply("main", R"({"type":"cancelAi","id":)" + first.dump() + "}").is_null());

  // An ended job does not block the next start; a release takes a running job away at once.
  const nlohmann::json second = reply("main", start_request(document));
  EXPECT_TRUE(reply("main", R"({"type":"releaseAi","id":)" + second.dump() + "}").is_null());
  // Unlike a cancelled job, which can still be polled for its text, a released one is unknown
  // straight away.
  EXPECT_EQ(answer("main", R"({"type":"aiUpdate","id":)" + second.dump() + R"(,"offset":0})"),
            R"({"code":"Localized","message":{"key":"backend.taskMissing"}})");

  // Accepted although the second job never ended by itself: its release freed the window's one
  // running place.
  const nlohmann::json third = reply("main", start_request(document));
  // The window now holds the cancelled first job and the running third. Closing it must drop both,
  // so neither id can be released afterwards.
  EXPECT_TRUE(reply("main", R"({"type":"windowClosed"})").is_null());
  for (const nlohmann::json& id : {first, third})
    EXPECT_EQ(answer("main", R"({"type":"releaseAi","id":)" + id.dump() + "}"),
              R"({"code":"Localized","message":{"key":"backend.taskMissing"}})");
}

TEST_F(AiJobRequests, SwitchingTheAssistantOffCancelsTheJobsOfEveryWindow) {
  service.serve_any(events({chunk("partial")}, 0ms, Loopback::Ending::Stall));
  const nlohmann::json mine = reply("main", start_request(untitled("main", "x")));
  const nlohmann::json theirs = reply("window-2", start_request(untitled("window-2", "y")));
  // Sent as a configureAi request because the cancelling is part of handling that request;
  // configure() would only change the stored settings.
  const auto configure_request = [&](bool enabled) {
    return text_of({{"type", "configureAi"},
                    {"config",
                     {{"enabled", enabled},
                      {"provider", "custom"},
                      {"customBaseUrl", service.url("/v1")},
                      {"model", "m-2"}}}});
  };
  // A change that keeps the assistant on leaves the jobs streaming.
  reply("main", configure_request(true));
  while (poll("main", mine, 0)["delta"] != "partial") std::this_thread::sleep_for(10ms);
  // The settings were already changed, model included, so a job keeps streaming under those it was
  // started with.
  EXPECT_EQ(poll("main", mine, 0)["state"], "running");
  reply("main", configure_request(false));
  EXPECT_EQ(poll_to_end("main", mine)["state"], "cancelled");
  // The request came from "main", yet the other window's job must end too.
  EXPECT_EQ(poll_to_end("window-2", theirs)["state"], "cancelled");
}

// Twenty windows' finished jobs fill the table; a window holding none takes the place of the
// oldest, and that one's window no longer finds it.
TEST_F(AiJobRequests, TwentyJobsFillTheTableUntilAWindowHoldingFewerNeedsRoom) {
  // A complete answer, so each job finishes by itself and what fills the table is ended jobs, not
  // running ones.
  service.serve_any(Reply(chunk("ok") + "data: [DONE]\n\n"));
  std::vector<nlohmann::json> ids;
  for (int i = 0; i < 20; ++i) {
    const std::string window = "window-" + std::to_string(i);
    ids.push_back(reply(window, start_request(untitled(window, "x"))));
    // Waited for in turn, so the jobs are started and finished in index order and ids[0] is surely
    // the oldest.
    poll_to_end(window, ids.back());
  }
  // The window's own job has ended, so the limit of one running job is not the reason; the full
  // table is.
  EXPECT_EQ(answer("window-1", start_request(untitled("window-1", "y"))),
            R"({"code":"Localized","message":{"key":"backend.taskBusy"}})")
      << "a window holding as many as every other gets no room";
  EXPECT_TRUE(reply("main", start_request(untitled("main", "x"))).is_string());
  // The new job of "main" pushed out the oldest, which belonged to window-0.
  EXPECT_EQ(answer("window-0", R"({"type":"aiUpdate","id":)" + ids[0].dump() + R"(,"offset":0})"),
            R"({"code":"Localized","message":{"key":"backend.taskMissing"}})");
  // Room was made for one job only: the next oldest is still there with its result.
  EXPECT_EQ(poll_to_end("window-1", ids[1])["state"], "done");
}

// A page that starts again (reloaded, its web process gone) has forgotten its job ids: its
// first request lets the window's jobs go, so that they no longer fill the table. The jobs
// of other windows stay.
TEST_F(AiJobRequests, APageStartingAgainReleasesItsWindowsJobs) {
  service.serve_any(events({chunk("partial")}, 0ms, Loopback::Ending::Stall));
  // This running job and the 19 below fill the table's 20 places.
  const nlohmann::json theirs = reply("window-2", start_request(untitled("window-2", "y")));
  const std::string document = untitled("main", "x");
  std::vector<nlohmann::json> mine;
  for (int i = 0; i < 19; ++i) {
    mine.push_back(reply("main", start_request(document)));
    // Cancelled and polled to its end before the next round, since a window may have only one
    // running job.
    reply("main", R"({"type":"cancelAi","id":)" + mine.back().dump() + "}");
    poll_to_end("main", mine.back());
  }
  // No job of this window is running, so the refusal comes from the full table; holding 19 of the
  // 20, the window gets no room.
  EXPECT_EQ(answer("main", start_request(document)),
            R"({"code":"Localized","message":{"key":"backend.taskBusy"}})");

  // Stands for the page's first request after a reload.
  EXPECT_TRUE(reply("main", R"({"type":"windowSession"})").is_null());
  for (const nlohmann::json& id : mine)
    EXPECT_EQ(answer("main", R"({"type":"aiUpdate","id":)" + id.dump() + R"(,"offset":0})"),
              R"({"code":"Localized","message":{"key":"backend.taskMissing"}})");
  while (poll("window-2", theirs, 0)["delta"] != "partial") std::this_thread::sleep_for(10ms);
  // The other window's job was neither released nor cancelled by the restart.
  EXPECT_EQ(poll("window-2", theirs, 0)["state"], "running");
  const nlohmann::json again = reply("main", start_request(document));
  ASSERT_TRUE(again.is_string());
  // Both jobs hang on stalled streams, so they are cancelled here, which also shows that each
  // still answers to its own window.
  for (const auto& [window, id] : {std::pair{"main", again}, std::pair{"window-2", theirs}}) {
    reply(window, R"({"type":"cancelAi","id":)" + id.dump() + "}");
    EXPECT_EQ(poll_to_end(window, id)["state"], "cancelled");
  }
}

TEST_F(AiJobRequests, TheStoredKeyGoesOutWithTheRequestAndNowhereElse) {
  const std::string key = "sk-5d0c2e77-unique-job-key";
  // Puts the loopback server in place of the provider's own address, so the test key stays on this
  // machine.
  engine->ai_endpoints.bases["openai"] = service.url("/base");
  // Stored through the request, not configure(), so that the key takes the same way as one typed
  // by the user.
  reply("main", text_of({{"type", "configureAi"},
                         {"config", {{"enabled", true}, {"provider", "openai"}, {"model", "m-1"}}},
                         {"key", key}}));
  service.serve_any(Reply(chunk("ok") + "data: [DONE]\n\n"));
  const nlohmann::json id = reply("main", start_request(untitled("main", "x")));
  const nlohmann::json ended = poll_to_end("main", id);
  EXPECT_EQ(ended["state"], "done");
  // Checks the two things the page gets back, the id and the final update, for any trace of the
  // key.
  EXPECT_EQ(id.dump().find(key), std::string::npos);
  EXPECT_EQ(ended.dump().find(key), std::string::npos);
  const auto received = service.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/base/chat/completions");
  EXPECT_EQ(received[0].header("Authorization"), "Bearer " + key);

  // A key the keychain no longer holds fails the start with the keychain's status.
  const std::string credential = nlohmann::json::parse(
      stored(scratch.root() / "data", "SELECT value FROM ai_settings"))["credentials"]["openai"];
  // The settings row names the keychain entry, so the test can delete the key behind the engine's
  // back while the settings still refer to it.
  ASSERT_EQ(keychain->remove("ai.kimbet.credentials", credential), platform::kKeychainOk);
  EXPECT_EQ(answer("main", start_request(untitled("main", "x"))),
            R"({"code":"Localized","message":{"key":"backend.keychainFailed",)"
            R"("values":{"status":"-25300"}}})");
}

// Most requests are wrong in several ways at once, and the answer shows which check comes first:
// assistant off, then the settings or the chosen model, then the document, its revision, and last
// the text and instruction.
TEST_F(AiJobRequests, StartRefusalsInOrder) {
  const std::string document = untitled("main", "x");
  const auto refusal = [&](const std::string& request) { return answer("main", request); };
  // Text and instruction are empty as well, so the document is looked up before they are checked.
  EXPECT_EQ(refusal(start_request("no-such-document", 0, "", "")),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
  // The document is at revision 0. The empty text would be refused too, but the revision is
  // compared first.
  EXPECT_EQ(refusal(start_request(document, 5, "", "")), R"({"code":"Revision"})");
  // Text must not be empty nor reach 1,048,577 bytes, one over 1 MiB; the instruction must hold
  // more than white space and stay below 32,769, one over 32 KiB.
  for (const auto& [text, instruction] : {std::pair{std::string(), std::string("Fix")},
                                          {std::string(1048577, 'x'), "Fix"},
                                          {"x", " \n\t"},
                                          {"x", std::string(32769, 'i')}})
    EXPECT_EQ(refusal(start_request(document, 0, text, instruction)),
              R"({"code":"Localized","message":{"key":"backend.aiInput"}})");
  // The refusal carries the label of the window that owns the document.
  EXPECT_EQ(answer("window-2", start_request(document)),
            R"({"code":"OtherWindow","message":"main"})");

  // A catalogue copy newer than the built-in one, retiring a model.
  nlohmann::json catalogue = {{"version", 90}, {"updated", "2026-12-01"}};
  for (const char* provider : {"openai", "anthropic", "deepseek", "qwen", "gemini"})
    catalogue["providers"][provider]["models"] = {{{"id", "new"},
                                                   {"name", "New"},
                                                   {"recommended", true},
                                                   {"status", "ok"},
                                                   {"context", 1000}},
                                                  {{"id", "old"},
                                                   {"name", "Old"},
                                                   {"status", "disabled"},
                                                   {"replacement", "new"},
                                                   {"context", 1000}}};
  ASSERT_TRUE(ai::store::set_ai_catalog(engine->database, catalogue.dump()));
  // Names an unknown document on purpose: if the model is accepted, the answer turns into
  // "backend.closed", which shows the model check was passed.
  const auto with_model = [&](std::string provider, std::string model) {
    nlohmann::json request = nlohmann::json::parse(start_request("no-such-document", 0, "", ""));
    request["input"]["model"] = {{"provider", provider}, {"model", model}};
    return request.dump();
  };
  // The message gives the display names, "Old" and "New", not the ids in the request.
  EXPECT_EQ(refusal(with_model("openai", "old")),
            R"({"code":"Localized","message":{"key":"backend.aiModelDisabled",)"
            R"("values":{"model":"Old","replacement":"New"}}})");
  EXPECT_EQ(refusal(with_model("openai", "new")),
            R"({"code":"Localized","message":{"key":"backend.closed"}})");
  // An unknown provider and a blank model are refused alike, and before the missing document is
  // noticed.
  for (const auto& [provider, model] : {std::pair{"elsewhere", "m-1"}, {"openai", " "}})
    EXPECT_EQ(refusal(with_model(provider, model)),
              R"({"code":"Localized","message":{"key":"backend.invalid",)"
              R"("labels":{"subject":"ui.aiFeaturesPage"}}})");

  configure([](ai::config::Config& config) { config.model = " "; });
  EXPECT_EQ(
      refusal(start_request("no-such-document")),
      R"({"code":"Localized","message":{"key":"backend.required","labels":{"subject":"ui.model"}}})");
  // The model is back at its default here, so the missing base URL is the only fault left in the
  // settings.
  configure([](ai::config::Config& config) { config.custom_base_url.clear(); });
  EXPECT_EQ(refusal(start_request("no-such-document")),
            R"({"code":"Localized","message":{"key":"backend.baseUrl"}})");
  // Uses the open document with valid input, which leaves the missing key as the only reason to
  // refuse.
  configure([](ai::config::Config& config) { config.provider = "openai"; });
  EXPECT_EQ(refusal(start_request(document)),
            R"({"code":"Localized","message":{"key":"backend.aiKeyMissing"}})");
  configure([](ai::config::Config& config) { config.enabled = false; });
  EXPECT_EQ(refusal(start_request("no-such-document", 0, "", "")),
            R"({"code":"Localized","message":{"key":"backend.aiDisabled"}})");
  // Not one of these refusals may have cost a request to the provider.
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace kimbet::commands::testing
