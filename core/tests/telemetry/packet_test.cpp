// What a packet says and in which form, and the facts it repeats: the system's version,
// the interface language, the channel and the endpoint.

#include "telemetry/packet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "telemetry/desktop.h"
#include "telemetry/endpoint.h"
#include "telemetry/environment.h"
#include "telemetry/fakes.h"

namespace kimbet::telemetry {
namespace {

// Pins the exact text of the packets and the rules behind the facts they carry. Most tests are
// tables: each row gives an input and the expected answer, and a loop calls one function of the
// telemetry code per row and names the row when it fails. The packet rows compare whole strings,
// so the order of the keys counts and not just their values. The text below is the part that the
// release channel packets share; it lacks the closing brace so that a row can add its own keys and
// then close it.
constexpr const char* kHead =
    R"({"id":"i","k":"KIND","v":"1.2.0","ch":"release","os":"linux","osv":"12","arch":"x86_64","lang":"de")";

// Swaps the four letters of the placeholder for the kind, so head("off") holds "k":"off" and is
// still open at its end.
std::string head(const char* kind) {
  std::string text = kHead;
  return text.replace(text.find("KIND"), 4, kind);
}

TEST(Packets, KeysComeInTheirOrderAndOptionalOnesOnlyWhenSet) {
  const Environment environment = testing::environment();
  Packet beat = Packet::make("i", Kind::Beat, environment);
  // The widest 32-bit value must be written as a plain positive number.
  beat.up = 4294967295u;
  beat.act = 1;
  beat.mode = "split";
  Packet quiet_beat = Packet::make("i", Kind::Beat, environment);
  // Zero is a value that was set. The expected text has "up":0,"act":0, whereas the mode, which
  // was not set, is left out.
  quiet_beat.up = 0;
  quiet_beat.act = 0;
  Environment dev = environment;
  dev.dev = true;
  dev.version = "2.0.0-rc.1+b\"7\"";
  struct Case {
    const char* name;
    Packet packet;
    std::string json;
  };
  // The three launch rows show that each fact of the previous run is left out on its own: a pc of
  // 0 is still written when pv and pm are empty, and an empty Previous adds no key. The last row
  // also checks that quotes in a version are escaped.
  const Case cases[] = {
      {"install", Packet::make("i", Kind::Install, environment), head("install") + "}"},
      {"off", Packet::make("i", Kind::Off, environment), head("off") + "}"},
      {"beat", beat, head("beat") + R"(,"up":4294967295,"act":1,"mode":"split"})"},
      {"beat without a mode", quiet_beat, head("beat") + R"(,"up":0,"act":0})"},
      {"launch after a clean run", Packet::launch("i", environment, Previous{"1.1.0", 1, 0}),
       head("launch") + R"(,"pv":"1.1.0","pc":1,"pm":0})"},
      {"launch after a killed run", Packet::launch("i", environment, Previous{{}, 0, {}}),
       head("launch") + R"(,"pc":0})"},
      {"launch without a record", Packet::launch("i", environment, Previous{}),
       head("launch") + "}"},
      {"development channel", Packet::make("i", Kind::Install, dev),
       R"({"id":"i","k":"install","v":"2.0.0-rc.1+b\"7\"","ch":"dev","os":"linux","osv":"12","arch":"x86_64","lang":"de"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.packet.to_json(), c.json) << c.name;
}

TEST(Environment, TheSystemVersionComesFromTheReleaseFile) {
  struct Case {
    const char* release;
    std::optional<std::string> version_id;
    const char* osv;
  };
  // Two steps are checked per row: release_version takes the raw value without its quotes, and
  // os_version reduces it to digits and dots. Dots at the ends go, so .15. becomes 15; the 24
  // digits are cut to 20; and rolling, which leaves nothing, becomes 0. BUILD_ID must not be
  // mistaken for VERSION_ID.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "12", "12"},
      {"ID=ubuntu\nVERSION_ID=24.04\n", "24.04", "24.04"},
      {"VERSION_ID='15.1.1'", "15.1.1", "15.1.1"},
      {"VERSION_ID=.15.", ".15.", "15"},
      {"VERSION_ID=\"15.0 LTS\"", "15.0 LTS", "15.0"},
      {"VERSION_ID=rolling", "rolling", "0"},
      {"VERSION_ID=123456789012345678901234", "123456789012345678901234", "12345678901234567890"},
      {"ID=arch\nBUILD_ID=rolling\n", std::nullopt, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    const auto found = release_version(c.release);
    EXPECT_EQ(found, c.version_id);
    // No version at all ends in the same 0 as one without digits.
    EXPECT_EQ(found ? os_version(*found) : "0", c.osv);
  }
  EXPECT_EQ(os_version("  14.5 \n"), "14.5");
}

TEST(Environment, TheLanguageIsTheSettingsOrTheFirstCandidateThatMaps) {
  struct Case {
    std::optional<std::string_view> setting;
    std::vector<std::string> candidates;
    const char* language;
  };
  // A setting that names a supported language wins over the candidates. It has to match exactly:
  // JA is not accepted and falls through to the candidates, and to en when none maps. Candidates
  // are looser, ignoring case and taking hyphen or underscore. Chinese goes by script or region,
  // pt-PT settles for pt-BR, and in, the old code for Indonesian, becomes id. One that does not
  // map is passed over, so nb-NO, fr_CA gives fr.
  const Case cases[] = {
      {"ja", {"de_DE"}, "ja"},
      {"auto", {"zh-Hant-TW", "en"}, "zh-TW"},
      {std::nullopt, {"zh-Hant-HK"}, "zh-TW"},
      {"auto", {"zh-Hans-CN"}, "zh-CN"},
      {"auto", {"zh_SG"}, "zh-CN"},
      {"auto", {"zh"}, "zh-CN"},
      {"auto", {"en-GB"}, "en"},
      {"auto", {"es-419"}, "es"},
      {"auto", {"in_ID"}, "id"},
      {"auto", {"pt-PT"}, "pt-BR"},
      {"auto", {"PT_br"}, "pt-BR"},
      {"auto", {"nb-NO", "fr_CA"}, "fr"},
      {"auto", {"x", "tr"}, "tr"},
      {"JA", {}, "en"},
      {"klingon", {"nb"}, "en"},
      {"auto", {}, "en"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language(c.setting, c.candidates), c.language)
        << (c.candidates.empty() ? "" : c.candidates.front());
}

TEST(Environment, CandidatesComeFromLanguageThenTheLocaleVariables) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<std::string> candidates;
  };
  // 64 bytes is the shortest entry that is refused; the row below also passes one of 63 bytes,
  // which is kept.
  const std::string long_entry(64, 'a');
  // LANGUAGE is a list split at colons and comes first, then LC_ALL, LC_MESSAGES and LANG. What
  // follows a dot or an at sign is cut off, so ja_JP.UTF-8 gives ja_JP and .UTF-8 gives nothing. A
  // refused entry does not end the list: vi and th still come through behind one.
  const Case cases[] = {
      {"all four",
       {{"LANGUAGE", "de_AT:fr"},
        {"LC_ALL", "ja_JP.UTF-8"},
        {"LC_MESSAGES", "ko_KR@x"},
        {"LANG", "ru_RU.UTF-8"}},
       {"de_AT", "fr", "ja_JP", "ko_KR", "ru_RU"}},
      {"C and POSIX say nothing",
       {{"LC_ALL", "C"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "C.UTF-8"}},
       {}},
      {"an empty value says nothing", {{"LANG", ".UTF-8"}, {"LANGUAGE", "::"}}, {}},
      {"eight entries at most",
       {{"LANGUAGE", "a:b:c:d:e:f:g:h:i"}},
       {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"an entry of 64 bytes is skipped",
       {{"LANGUAGE", long_entry + ":" + long_entry.substr(1) + ":vi"}},
       {long_entry.substr(1), "vi"}},
      {"not UTF-8 is skipped", {{"LANGUAGE", "d\xff:th"}, {"LANG", "e\xfe"}}, {"th"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands in for the process environment, so the result does not depend on the machine's
    // locale. An unset variable answers nullopt, which is distinct from one that is set but empty.
    const Getenv getenv = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.variables.find(name);
      if (found == c.variables.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(language_candidates(getenv), c.candidates);
  }
}

TEST(Environment, TheRecordNamesThisSystem) {
  const Environment gathered = gather("1.2.0", true, "ko");
  EXPECT_EQ(gathered.version, "1.2.0");
  EXPECT_TRUE(gathered.dev);
  EXPECT_EQ(gathered.os, "linux");
  EXPECT_EQ(gathered.lang, "ko");
#if defined(__x86_64__)
  EXPECT_EQ(gathered.arch, "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(gathered.arch, "aarch64");
#endif
  // The value depends on the machine that runs the test, so it is only required to be there;
  // os_version gives 0 when it finds none.
  EXPECT_FALSE(gathered.osv.empty());
}

TEST(Endpoint, AnOverrideIsUsedOnlyWhenItIsAnAbsoluteHttpUrl) {
  const std::string built_in(built_in_endpoint());
  EXPECT_TRUE(built_in.starts_with("https://")) << built_in;
  // The .invalid domain is reserved and does not resolve.
  EXPECT_TRUE(built_in.ends_with(".invalid/p")) << "the default build reaches nobody";
  struct Case {
    std::optional<std::string_view> override;
    std::string endpoint;
  };
  const Case cases[] = {
      {std::nullopt, built_in},
      {"", built_in},
      {" \t\n", built_in},
      {"localhost:8080", built_in},
      {"127.0.0.1:8080/p", built_in},
      {"ftp://example.com/p", built_in},
      {"/just/a/path", built_in},
      {"http://", built_in},
      {"  https://pings.example.com/p \n", "https://pings.example.com/p"},
      {"http://127.0.0.1:8080/p", "http://127.0.0.1:8080/p"},
      {"HTTP://Example.COM:80/a/../p", "HTTP://Example.COM:80/a/../p"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(endpoint(c.override), c.endpoint) << (c.override ? *c.override : "(none)");
}

TEST(Endpoint, TheVariableThatIsNotUtf8CountsAsAbsent) {
  ::setenv("KIMBET_TELEMETRY_URL", "http://127.0.0.1:1/\xff", 1);
  // Apart from its last byte the value is an acceptable URL, so it is that byte that brings the
  // fallback.
  EXPECT_EQ(endpoint_from_environment(), built_in_endpoint());
  ::setenv("KIMBET_TELEMETRY_URL", " http://127.0.0.1:1/p ", 1);
  EXPECT_EQ(endpoint_from_environment(), "http://127.0.0.1:1/p");
  ::unsetenv("KIMBET_TELEMETRY_URL");
  // The variable belongs to the whole process, so it is removed before the test ends and cannot
  // reach a later one.
  EXPECT_EQ(endpoint_from_environment(), built_in_endpoint());
}

TEST(Channel, OnlyTheFirstUpdaterEndpointTellsTheChannel) {
  struct Case {
    const char* plugins;
    bool dev;
  };
  // The first endpoint decides by a whole path segment, /staging/ or /dev/, so /development/ does
  // not count. A first entry that is not a string is not skipped in favour of the second, and a
  // value of the wrong type anywhere on the way gives false rather than an error.
  const Case cases[] = {
      {R"({"updater":{"endpoints":["https://x/staging/latest.json"]}})", true},
      {R"({"updater":{"endpoints":["https://x/dev/latest.json","https://y"]}})", true},
      {R"({"updater":{"endpoints":["https://x/latest.json","https://x/dev/"]}})", false},
      {R"({"updater":{"endpoints":[]}})", false},
      {R"({"updater":{"endpoints":[7,"https://x/dev/"]}})", false},
      {R"({"updater":{"endpoints":"https://x/dev/"}})", false},
      {R"({"updater":["https://x/dev/"]})", false},
      {R"({"other":{"endpoints":["https://x/dev/"]}})", false},
      {R"({"updater":{"endpoints":["https://x/development/"]}})", false},
      {"null", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(desktop::development(nlohmann::json::parse(c.plugins)), c.dev) << c.plugins;
}

}  // namespace
}  // namespace kimbet::telemetry
