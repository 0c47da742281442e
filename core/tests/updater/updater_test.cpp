// The update check and install against a loopback server with real libcurl, on packages
// signed by the minisign program.

#include "updater/updater.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "filesystem/scratch.h"
#include "http/loopback.h"
#include "print_error.h"
#include "support/base64.h"
#include "updater/signer.h"

namespace kimbet::updater {
namespace {

using kimbet::testing::Loopback;
using kimbet::testing::put;
using kimbet::testing::take;
using testing::Signer;

// Exercises the updater from index to installed file. The fixture's loopback server hands out the
// index and the package, and its signer makes the keys and signatures, so the tests pass through
// real HTTP and real signature checks. A test first serves replies, then calls check, install or
// download_and_install with a configuration pointing at that server, and looks at the result, the
// target file and sometimes the list of requests. Failures fall into two kinds: Io when something
// could not be fetched, Invalid when what arrived is not acceptable. The last two tests need no
// server and cover reading arguments and writing the answer.
constexpr const char* kPackage = "#!/bin/sh\necho the new program\n";

// Each test gets its own scratch folder, key pair and server, so replies served or files written
// in one test cannot reach another.
class Updater : public ::testing::Test {
 protected:
  // libcurl takes proxies from environment variables by default, and such a proxy could draw
  // requests away from the loopback server.
  void SetUp() override { kimbet::testing::without_proxies(); }

  // The valid baseline: tests that need a fault copy it and change one member. The platform must
  // match the key that index() writes under "platforms", and 0.5.1 is the version that offered
  // ones are compared with.
  Config config() const {
    Config config;
    config.endpoint = server.url("/latest.json");
    config.public_key = signer.public_key();
    config.current_version = "0.5.1";
    config.platform = "linux-x86_64";
    return config;
  }

  // The index offering `version`, its package at "/package" with this signature file.
  static std::string index(const std::string& version, const std::string& url,
                           const std::string& signature) {
    // The signature file has several lines, so it travels base64-encoded inside the JSON. check
    // decodes it again, which is why its result can be compared with the plain signature.
    return nlohmann::json{
        {"version", version},
        {"notes", "Faster saving."},
        {"pub_date", "2026-12-01T09:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", url}, {"signature", support::base64_encode(signature)}}}}}}
        .dump();
  }

  // Builds by hand what check would offer, so that install can be tested without serving an index.
  // Date and notes stay unset because installing does not depend on them.
  Update update(const std::string& signature) const {
    Update update;
    update.version = "0.6.0";
    update.current_version = "0.5.1";
    update.url = server.url("/package");
    update.signature = signature;
    return update;
  }

  // The order matters: members are initialized as declared, and signer's initializer already uses
  // scratch for its key folder.
  kimbet::testing::Scratch scratch;
  Signer signer{scratch / "keys"};
  Loopback server;
};

TEST_F(Updater, CheckReadsANewerVersionFromTheIndex) {
  const auto signature = signer.sign(kPackage, "kimbet 0.6.0");
  server.serve("/latest.json", Loopback::Reply(index("0.6.0", server.url("/package"), signature)));

  const auto found = check(config());
  ASSERT_TRUE(found.ok()) << found.error().debug();
  ASSERT_TRUE(found->has_value());
  // The first dereference opens the result, the second the optional inside it: success with an
  // empty optional means that no update is offered.
  const Update& offered = **found;
  EXPECT_EQ(offered.version, "0.6.0");
  EXPECT_EQ(offered.current_version, "0.5.1");
  EXPECT_EQ(offered.date, "2026-12-01T09:00:00Z");
  EXPECT_EQ(offered.notes, "Faster saving.");
  EXPECT_EQ(offered.url, server.url("/package"));
  EXPECT_EQ(offered.signature, signature);
  // The answer uses other names than Update does: current_version becomes "currentVersion" and
  // notes becomes "body". The address and the signature are left out of it.
  EXPECT_EQ(answer(*found), nlohmann::json::parse(R"({"version":"0.6.0","currentVersion":"0.5.1",
                                                      "date":"2026-12-01T09:00:00Z",
                                                      "body":"Faster saving."})"));
}

TEST_F(Updater, CheckOffersNothingUnlessTheIndexIsNewer) {
  // Covers equal and lower versions. 0.5.1-beta.2 is a pre-release and so comes before 0.5.1,
  // while 0.5.1+build.7 differs only in build metadata, which does not count in the ordering.
  for (const char* version : {"0.5.1", "0.5.0", "0.4.9", "0.5.1-beta.2", "0.5.1+build.7"}) {
    server.serve("/latest.json", Loopback::Reply(index(version, server.url("/package"), "")));
    const auto found = check(config());
    ASSERT_TRUE(found.ok()) << version << ": " << found.error().debug();
    EXPECT_FALSE(found->has_value()) << version;
    // An empty optional is answered as JSON null, not as an empty object.
    EXPECT_EQ(answer(*found), nullptr);
  }
}

// Some bodies have more than one fault, and the expected message then fixes which is found first:
// {"version": 6} also lacks "platforms", yet the version is what gets reported. The signature "A"
// fails because a single character cannot form a base64 group.
TEST_F(Updater, CheckRefusesABrokenIndex) {
  const std::string package = server.url("/package");
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {R"({"version": "0.6.0", "platforms": )", "update index: not JSON"},
      {"", "update index: not JSON"},
      {R"(["0.6.0"])", "update index: not a JSON object"},
      {R"({"platforms": {}})", R"(update index: "version" is missing)"},
      {R"({"version": 6})", R"(update index: "version" is not a text)"},
      {R"({"version": "0.6"})", R"(update index: "0.6" is not a version)"},
      {R"({"version": "0.06.0"})", R"(update index: "0.06.0" is not a version)"},
      {R"({"version": "0.6.0"})", R"(update index: "platforms" is not an object)"},
      {R"({"version": "0.6.0", "platforms": {"linux-aarch64": {}}})",
       "update index: no entry for linux-x86_64"},
      {R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"signature": "AA=="}}})",
       R"(update index: "url" is missing)"},
      {R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"url": "u", "signature": "A"}}})",
       R"(update index: "signature" is not base64)"},
      {R"({"version": "0.6.0", "notes": 1,
           "platforms": {"linux-x86_64": {"url": "u", "signature": "AA=="}}})",
       R"(update index: "notes" is not a text)"},
  };
  for (const auto& [body, message] : cases) {
    server.serve("/latest.json", Loopback::Reply(body));
    const auto found = check(config());
    ASSERT_FALSE(found.ok()) << body;
    // A reply that arrived but cannot be used is Invalid, unlike the Io of a failed fetch.
    EXPECT_TRUE(found.error().is(error::Kind::Invalid)) << body;
    EXPECT_EQ(found.error().text(), message) << body;
  }
}

TEST_F(Updater, CheckFailsWhenTheIndexCannotBeFetched) {
  server.serve("/latest.json", Loopback::Reply("gone", 500));
  // One byte over the limit of 1 MiB: 1,048,577 bytes.
  server.serve("/big.json", Loopback::Reply(std::string(1024 * 1024 + 1, ' ')));
  auto big = config();
  big.endpoint = server.url("/big.json");
  auto elsewhere = config();
  elsewhere.endpoint = server.url("/elsewhere.json");
  // Three ways to fail: an error status, a body that is too large and a path for which nothing was
  // served.
  for (const auto& refused : {config(), big, elsewhere}) {
    const auto found = check(refused);
    ASSERT_FALSE(found.ok()) << refused.endpoint;
    EXPECT_TRUE(found.error().is(error::Kind::Io)) << refused.endpoint;
    EXPECT_TRUE(found.error().text().starts_with("update index: ")) << found.error().text();
  }
  // Exactly at the limit the index is read (and found not to be JSON).
  server.serve("/big.json", Loopback::Reply(std::string(1024 * 1024, ' ')));
  // A body of spaces holds no JSON value, so this message shows that all 1,048,576 bytes passed
  // the size limit and reached the parser.
  const auto limit = check(big);
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.error().text(), "update index: not JSON");
}

TEST_F(Updater, CheckGoesThroughTheConfiguredProxy) {
  // A client sends an HTTP proxy the whole address instead of only the path, so the reply is
  // registered under the full URL. Names ending in .invalid never resolve, so the index can be had
  // only through the proxy.
  server.serve("http://updates.invalid/latest.json",
               Loopback::Reply(index("0.4.0", "http://updates.invalid/package", "")));
  auto proxied = config();
  proxied.endpoint = "http://updates.invalid/latest.json";
  proxied.proxy = server.url("");
  const auto found = check(proxied);
  ASSERT_TRUE(found.ok()) << found.error().debug();
  EXPECT_FALSE(found->has_value());
  // Exactly one request was made, and it named the full address.
  EXPECT_EQ(server.asked(), std::vector<std::string>{"http://updates.invalid/latest.json"});
}

// The mode 0751 is deliberately unusual: a newly created file would hardly get it by default, so
// finding it afterwards shows that it was carried over from the old program.
TEST_F(Updater, InstallReplacesTheTargetWithTheVerifiedPackage) {
  const auto target = scratch / "bin" / "kimbet";
  std::filesystem::create_directories(target.parent_path());
  put(target, "the old program");
  ::chmod(target.c_str(), 0751);
  std::filesystem::create_symlink(target, scratch / "bin" / "link");
  server.serve("/package", Loopback::Reply(kPackage));

  // Through a link the file it names is replaced; the link stays.
  const auto installed =
      install(config(), update(signer.sign(kPackage, "kimbet 0.6.0")), scratch / "bin" / "link");
  ASSERT_TRUE(installed.ok()) << installed.error().debug();
  EXPECT_EQ(take(target), kPackage);
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            static_cast<std::filesystem::perms>(0751));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "bin" / "link"));
  // Only the program and the link remain, so no temporary file is left beside the target.
  EXPECT_EQ(kimbet::testing::names_in(target.parent_path()),
            (std::vector<std::string>{"kimbet", "link"}));
}

TEST_F(Updater, DownloadAndInstallChecksThenInstalls) {
  const auto target = scratch / "kimbet";
  put(target, "the old program");
  server.serve("/package", Loopback::Reply(kPackage));
  server.serve("/latest.json", Loopback::Reply(index("0.6.0", server.url("/package"),
                                                     signer.sign(kPackage, "0.6.0"))));
  std::vector<std::string> told;
  // Both callbacks write to one list, so the comparison below checks their order as well as their
  // values. The length is optional, and "unknown" would stand for a download that does not state
  // one.
  const Progress progress{
      .started =
          [&](std::optional<std::uint64_t> length) {
            told.push_back("started " + (length ? std::to_string(*length) : "unknown"));
          },
      .piece = [&](std::size_t length) { told.push_back("piece " + std::to_string(length)); }};
  ASSERT_TRUE(download_and_install(config(), target, progress).ok());
  EXPECT_EQ(take(target), kPackage);
  // The package is 31 bytes, small enough to arrive in one piece.
  EXPECT_EQ(told, (std::vector<std::string>{"started 31", "piece 31"}));

  // Without a newer version nothing is downloaded.
  told.clear();
  put(target, "the old program");
  server.serve("/latest.json", Loopback::Reply(index("0.5.1", server.url("/package"), "")));
  // Having nothing to install counts as success, not as an error.
  ASSERT_TRUE(download_and_install(config(), target, progress).ok());
  EXPECT_EQ(take(target), "the old program");
  EXPECT_TRUE(told.empty());
}

// Two cases cut the package to its first 10 bytes. With the full 31 given as the length, the
// download itself fails with Io; without it, the 10 bytes arrive as a complete file and fail the
// signature check with Invalid. The "Ed" case has parts of plausible size, 2 + 72 = 74 bytes and
// 64 bytes, so it is turned down for its kind and not for its shape.
TEST_F(Updater, InstallRefusesWhatDoesNotVerifyAndLeavesTheTarget) {
  const Signer stranger(scratch / "stranger");
  const std::string good = signer.sign(kPackage, "kimbet 0.6.0");
  std::string altered_comment = good;
  // The replacement has the same 12 characters as the original, so only the signed text changes
  // and the layout of the signature file stays intact.
  altered_comment.replace(altered_comment.find("kimbet 0.6.0"), 12, "kimbet 9.9.9");
  const std::string half(kPackage, 10);
  const struct {
    const char* name;
    Loopback::Reply reply;
    std::string signature;
    error::Kind kind;
    std::string error;
  } cases[] = {
      {"another package", Loopback::Reply("#!/bin/sh\nrm -rf ~\n"), good, error::Kind::Invalid,
       "signature: does not match the file"},
      {"signed by another key", Loopback::Reply(kPackage), stranger.sign(kPackage, "kimbet 0.6.0"),
       error::Kind::Invalid, "signature: made with key "},
      {"altered trusted comment", Loopback::Reply(kPackage), altered_comment, error::Kind::Invalid,
       "signature: the trusted comment is not the one signed"},
      {"signature of the whole file", Loopback::Reply(kPackage),
       "untrusted comment: x\n" + support::base64_encode("Ed" + std::string(72, 'k')) +
           "\ntrusted comment: t\n" + support::base64_encode(std::string(64, 'g')) + "\n",
       error::Kind::Invalid, "signature: not a signature of the file's BLAKE2b-512 digest"},
      {"misshapen signature", Loopback::Reply(kPackage), "untrusted comment: x\n",
       error::Kind::Invalid, "signature: expected "},
      {"truncated download", Loopback::Reply(half, 200, std::string(kPackage).size()), good,
       error::Kind::Io, "update package: "},
      {"truncated package", Loopback::Reply(half), good, error::Kind::Invalid,
       "signature: does not match the file"},
      {"missing package", Loopback::Reply("not here", 404), good, error::Kind::Io,
       "update package: "},
  };
  const auto target = scratch / "kimbet";
  for (const auto& [name, reply, signature, kind, message] : cases) {
    // Written afresh in each round, so that one case cannot hide or cause a failure in the next.
    put(target, "the old program");
    server.serve("/package", reply);
    const auto installed = install(config(), update(signature), target);
    ASSERT_FALSE(installed.ok()) << name;
    EXPECT_EQ(installed.error().kind(), kind) << name << ": " << installed.error().debug();
    // Only the beginning is compared, since several expected texts, such as "signature: made with
    // key ", stop where a varying part follows.
    EXPECT_TRUE(installed.error().text().starts_with(message))
        << name << ": " << installed.error().text();
    EXPECT_EQ(take(target), "the old program") << name;
    // The two signers' folders and the target are all that may be there; another name would be a
    // leftover of the failed install.
    EXPECT_EQ(kimbet::testing::names_in(scratch.root()),
              (std::vector<std::string>{"keys", "kimbet", "stranger"}))
        << name;
  }
}

TEST_F(Updater, InstallRefusesATargetThatIsNotAReplaceableFile) {
  std::filesystem::create_directories(scratch / "folder");
  std::filesystem::create_symlink(scratch / "nothing", scratch / "dangling");
  server.serve("/package", Loopback::Reply(kPackage));
  const auto signature = signer.sign(kPackage, "kimbet 0.6.0");
  // A folder, a path with nothing there, a link to nothing and a device. The message names the
  // path as it was given, even for the link.
  for (const auto& target : {scratch / "folder", scratch / "missing", scratch / "dangling",
                             std::filesystem::path("/dev/null")}) {
    const auto installed = install(config(), update(signature), target);
    ASSERT_FALSE(installed.ok()) << target;
    EXPECT_EQ(installed.error().text(),
              "update target " + target.string() + " is not a file that can be replaced");
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "folder"));
  // No request was made, so the target is examined before the package is downloaded.
  EXPECT_TRUE(server.asked().empty());
}

// The configured key is the base64 of a whole key file, whose second line is base64 again. The
// last case has 2 + 40 = 42 bytes under a proper comment line, so only its leading mark is wrong.
// No package is served here, so getting the key's message shows that the key is read before a
// download could fail.
TEST_F(Updater, InstallRefusesAMisshapenKey) {
  const auto target = scratch / "kimbet";
  put(target, "the old program");
  const auto signature = signer.sign(kPackage, "kimbet 0.6.0");
  const struct {
    std::string key;
    std::string error;
  } cases[] = {
      {"not base64", "public key: not base64"},
      {support::base64_encode("RWQSfvNrPqS6NKLGlZFs\n"),
       "public key: expected a comment line and a key line"},
      {support::base64_encode("untrusted comment: k\n" +
                              support::base64_encode("Ex" + std::string(40, 'k')) + "\n"),
       "public key: the key line is not an Ed25519 key"},
  };
  for (const auto& [key, message] : cases) {
    auto keyed = config();
    keyed.public_key = key;
    const auto installed = install(keyed, update(signature), target);
    ASSERT_FALSE(installed.ok()) << key;
    EXPECT_EQ(installed.error().text(), message);
  }
  EXPECT_EQ(take(target), "the old program");
}

// Unknown members such as "other" are ignored. Zero, negative and fractional timeouts are refused,
// as is an array in place of the object.
TEST(UpdaterArguments, SetTheTimeoutAndProxyOrNameTheMisshapenMember) {
  const auto set = with_arguments(Config{}, nlohmann::json::parse(
                                                R"({"timeout": 2500, "proxy": "socks5h://p:1080",
                                                    "other": true})"));
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(set->timeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(set->proxy, "socks5h://p:1080");
  // The nullptr becomes JSON null, which is accepted as no arguments and leaves the defaults: 30
  // seconds and no proxy.
  const auto untouched = with_arguments(Config{}, nullptr);
  ASSERT_TRUE(untouched.ok());
  EXPECT_EQ(untouched->timeout, std::chrono::milliseconds(30'000));
  EXPECT_EQ(untouched->proxy, std::nullopt);

  const struct {
    const char* arguments;
    const char* error;
  } refused[] = {
      {"[]", "updater: arguments are not an object"},
      {R"({"timeout": 0})", R"(updater: "timeout" is not a whole number of milliseconds)"},
      {R"({"timeout": -5})", R"(updater: "timeout" is not a whole number of milliseconds)"},
      {R"({"timeout": 1.5})", R"(updater: "timeout" is not a whole number of milliseconds)"},
      {R"({"proxy": 8080})", R"(updater: "proxy" is not a text)"},
  };
  for (const auto& [arguments, message] : refused) {
    const auto read = with_arguments(Config{}, nlohmann::json::parse(arguments));
    ASSERT_FALSE(read.ok()) << arguments;
    EXPECT_EQ(read.error().text(), message);
  }
}

// Unset members are written as null and not omitted, so the keys of the answer are the same for
// every update.
TEST(UpdaterAnswer, WritesNullForMissingDateAndNotes) {
  Update bare;
  bare.version = "1.0.0";
  bare.current_version = "0.5.1";
  EXPECT_EQ(answer(bare), nlohmann::json::parse(R"({"version":"1.0.0","currentVersion":"0.5.1",
                                                    "date":null,"body":null})"));
}

}  // namespace
}  // namespace kimbet::updater
