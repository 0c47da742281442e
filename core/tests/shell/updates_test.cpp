// The updater's page commands against a loopback release host, with packages signed by the
// minisign program: answers, progress on the page's channel, refusals.
#include "main/updates.h"

#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_app.h"
#include "http/loopback.h"
#include "updater/signer.h"

namespace kimbet::main {
namespace {

using kimbet::testing::Loopback;
using kimbet::testing::put;
using kimbet::testing::take;
using testing::Answer;
using testing::FakeApp;
using updater::testing::Signer;

// The two lines are 10 and 21 bytes long, so 31 in all, the length the progress messages below
// must carry.
constexpr const char* kPackage = "#!/bin/sh\necho the new program\n";

class Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    kimbet::testing::without_proxies();
    // The server and the signer are members and exist before SetUp() runs, so their address and
    // key can go into the configuration. The release itself is served only once a test calls
    // offer().
    updater::Config config;
    config.endpoint = server.url("/latest.json");
    config.public_key = signer.public_key();
    config.current_version = "0.5.1";
    config.platform = "linux-x86_64";
    put(program, "the old program");
    add_updater_commands(router, app, pool, config, program);
  }

  // Publishes a release whose manifest, package and signature agree. The signature covers the
  // version as well as the package, so both must be passed to sign(). A second call in the same
  // test replaces the first offer, as the check test needs.
  void offer(const std::string& version) {
    server.serve("/package", Loopback::Reply(kPackage));
    server.serve("/latest.json",
                 Loopback::Reply(nlohmann::json{
                     {"version", version},
                     {"platforms",
                      {{"linux-x86_64",
                        {{"url", server.url("/package")},
                         {"signature", support::base64_encode(signer.sign(kPackage, version))}}}}}}
                                     .dump()));
  }

  // Routes the call from "main" and waits for its envelope.
  std::string call(std::string command, std::string_view arguments) {
    Answer answer;
    router.route(Invoke{std::move(command), "main", std::move(json::parse(arguments)).value(),
                        answer.resolver});
    // Gives up the test's own hold on the resolver before waiting. An envelope has text in it, so
    // an empty string means that no answer has come yet.
    answer.resolver.reset();
    while (answer.text->empty()) std::this_thread::yield();
    return *answer.text;
  }

  // The order of these members matters: the program and the keys lie in the scratch folder, and
  // the router refers to the app and the pool. Destruction runs backwards, so the router goes
  // first and the folder last.
  kimbet::testing::Scratch scratch;
  std::filesystem::path program = scratch / "kimbet";
  Signer signer{scratch / "keys"};
  Loopback server;
  FakeApp app;
  support::Pool pool;
  Router router{app, pool};
};

TEST_F(Updates, CheckAnswersTheNewerVersionOrNull) {
  offer("0.6.0");
  EXPECT_EQ(call("plugin:updater|check", "{}"),
            R"({"ok":{"body":null,"currentVersion":"0.5.1","date":null,"version":"0.6.0"}})");
  // The offered version equals the current one, so the answer is null and not an error. The call
  // also shows that a timeout of 5000 is accepted, where 0 is refused further down.
  offer("0.5.1");
  EXPECT_EQ(call("plugin:updater|check", R"({"timeout":5000,"rid":3})"), R"({"ok":null})");
}

TEST_F(Updates, DownloadAndInstallTellsItsProgressOnThePagesChannel) {
  offer("0.6.0");
  EXPECT_EQ(call("plugin:updater|download_and_install", R"({"onEvent":{"__CHANNEL__":4}})"),
            R"({"ok":null})");
  EXPECT_EQ(take(program), kPackage);
  // The channel is known by the calling page and the number in its argument, here "main" and 4.
  // The small package arrives in one piece, so one Progress message carries all 31 bytes.
  EXPECT_EQ(app.channels.at("main #4")->messages,
            (std::vector<std::string>{R"({"data":{"contentLength":31},"event":"Started"})",
                                      R"({"data":{"chunkLength":31},"event":"Progress"})",
                                      R"({"event":"Finished"})"}));

  // Without a channel the install still runs.
  put(program, "the old program");
  // The old program had to be put back first: the file would otherwise equal the package already
  // and prove nothing.
  EXPECT_EQ(call("plugin:updater|download_and_install", "{}"), R"({"ok":null})");
  EXPECT_EQ(take(program), kPackage);
}

TEST_F(Updates, FailuresAreRejectedAndLeaveTheProgram) {
  // Each pair holds the arguments and the quoted name that the error message must mention.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"timeout":0})", "\"timeout\""},
      {R"({"proxy":7})", "\"proxy\""},
  };
  // No release has been offered yet, and both commands must still answer Invalid, not the Io of a
  // failed fetch.
  for (const auto& [arguments, named] : refused) {
    for (std::string command : {"plugin:updater|check", "plugin:updater|download_and_install"}) {
      const auto answer = nlohmann::json::parse(call(command, arguments));
      EXPECT_EQ(answer["err"]["code"], "Invalid") << arguments;
      EXPECT_NE(answer["err"]["message"].get<std::string>().find(named), std::string::npos)
          << answer;
    }
  }
  // A package signed by another key.
  Signer stranger{scratch / "stranger"};
  // Written out because offer() signs with the key the updater expects. Package, version and
  // platform are otherwise as in a good offer, so the signature alone can cause the refusal.
  server.serve("/package", Loopback::Reply(kPackage));
  server.serve("/latest.json",
               Loopback::Reply(nlohmann::json{
                   {"version", "0.6.0"},
                   {"platforms",
                    {{"linux-x86_64",
                      {{"url", server.url("/package")},
                       {"signature", support::base64_encode(stranger.sign(kPackage, "0.6.0"))}}}}}}
                                   .dump()));
  const auto answer = nlohmann::json::parse(
      call("plugin:updater|download_and_install", R"({"onEvent":{"__CHANNEL__":1}})"));
  EXPECT_EQ(answer["err"]["code"], "Invalid") << answer;
  // The refused package must not have touched the file, not even in part.
  EXPECT_EQ(take(program), "the old program");
  // The release host cannot be reached.
  server.serve("/latest.json", Loopback::Reply("", 500));
  // A reply with status 500 is reported as Io, apart from the Invalid of bad arguments and
  // signatures.
  EXPECT_EQ(nlohmann::json::parse(call("plugin:updater|check", "{}"))["err"]["code"], "Io");
}

}  // namespace
}  // namespace kimbet::main
