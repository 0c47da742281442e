// The long image's requests through the dispatcher, drawn by a fake snapshot backend: the
// preview's pages with every picture embedded, the save that reuses the preview's drawing,
// the names of the files written, and the refusals of bad choices and folders. A save into
// a full file system runs in a mount namespace of its own (the CTest entry commands_mounts
// runs it under `unshare --mount`) and is skipped anywhere else.

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fixture.h"
#include "filesystem/mount_namespace.h"
#include "filesystem/temporary.h"
#include "fuzz.h"
#include "platform/capture/stitch.h"
#include "png/png.h"
#include "publish/recent/recent.h"
#include "publish_long_image/fake_page.h"
#include "support/base64.h"

namespace kimbet::commands::testing {
namespace {

class PublishLongImage : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine->services.capture->set(fake);
    picture_png = *png::encode(platform::Picture{4, 2, std::string(4 * 2 * 4, '\x40')});
    kimbet::testing::put(scratch / "pic.png", picture_png);
    // Each test's own text, so that no test finds another's drawing in the cache.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    kimbet::testing::put(scratch / "Notes: June.md",
                         "# Notes\n\n![Here](pic.png)\n\n![Away](https://example.org/a.png)\n\n"
                         "A paragraph of " +
                             test + ".\n");
    id = reply("main",
               text_of({{"type", "open"}, {"path", (scratch / "Notes: June.md").string()}}))["id"];
    std::filesystem::create_directory(scratch / "out");
  }

  nlohmann::json request(std::string_view kind,
                         nlohmann::json long_options = nlohmann::json::object(),
                         nlohmann::json extra = nlohmann::json::object()) const {
    nlohmann::json out = {{"type", kind},           {"id", id},     {"revision", 0},
                          {"preset", "long-image"}, {"lang", "en"}, {"long", long_options}};
    out.update(extra);
    return out;
  }

  nlohmann::json save(nlohmann::json long_options = nlohmann::json::object()) {
    return reply("main", text_of(request("publishLongImageSave", std::move(long_options),
                                         {{"folder", (scratch / "out").string()}})));
  }

  std::shared_ptr<publish::long_image::testing::FakePage> fake =
      std::make_shared<publish::long_image::testing::FakePage>();
  std::string id;
  std::string picture_png;
};

TEST_F(PublishLongImage, ThePreviewsPagesWithEveryLocalPictureEmbedded) {
  const nlohmann::json shown = reply("main", text_of(request("publishLongImage")));
  ASSERT_EQ(shown["pages"].size(), 3u);  // 1000 CSS pixels at 416 a page
  for (const auto& page : shown["pages"]) {
    EXPECT_EQ(page["width"], 1080);
    EXPECT_EQ(page["height"], 1440);
    const auto picture = png::decode(*support::base64_decode(page["png"].get<std::string>()));
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->width, 1080u);
    EXPECT_EQ(picture->height, 1440u);
  }
  EXPECT_EQ(shown["losses"], nlohmann::json::parse(R"([
    {"count": 1, "detail": "https://example.org/a.png", "kind": "imagesMissing"}])"));

  const std::string& page = fake->article;
  EXPECT_TRUE(page.starts_with("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"))
      << page.substr(0, 200);
  EXPECT_NE(page.find("content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
                      "font-src data:\""),
            std::string::npos);
  EXPECT_NE(page.find("<style>article{max-width:none;margin:0;padding:0 24px}"), std::string::npos);
  EXPECT_NE(page.find("src=\"data:image/png;base64," + support::base64_encode(picture_png) + "\""),
            std::string::npos);
  EXPECT_NE(page.find("src=\"\""), std::string::npos);  // the remote one, left empty
  EXPECT_EQ(page.find("kimbet-image:"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</article></body></html>"));
}

TEST_F(PublishLongImage, ASaveOfWhatThePreviewShowedDrawsNothingAgain) {
  const nlohmann::json shown = reply("main", text_of(request("publishLongImage")));
  const int taken = fake->taken;
  const nlohmann::json saved = save();
  EXPECT_EQ(fake->taken, taken);
  const auto out = scratch / "out";
  EXPECT_EQ(saved["paths"], (nlohmann::json{(out / "Notes- June-01.png").string(),
                                            (out / "Notes- June-02.png").string(),
                                            (out / "Notes- June-03.png").string()}));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kimbet::testing::take(saved["paths"][i].get<std::string>()),
              *support::base64_decode(shown["pages"][i]["png"].get<std::string>()));
  }
  const auto remembered = publish::recent::last(engine->database, scratch / "Notes: June.md");
  ASSERT_TRUE(remembered.ok());
  EXPECT_EQ(*remembered, (publish::recent::Recent{"embed", "long-image", std::nullopt}));

  // Saved again, the names are taken: the base becomes "Notes- June 2", nothing is replaced.
  EXPECT_EQ(save()["paths"][0], (out / "Notes- June 2-01.png").string());
  EXPECT_EQ(fake->taken, taken);
  EXPECT_EQ(kimbet::testing::names_in(out).size(), 6u);

  // Another choice draws again.
  EXPECT_EQ(save({{"ratio", "whole"}})["paths"],
            (nlohmann::json{(out / "Notes- June.png").string()}));
  EXPECT_GT(fake->taken, taken);
}

// The other half of the next test: saves eight pages again and again into the folder the
// variable names, until it is killed.
TEST_F(PublishLongImage, SavesUntilKilled) {
  const char* folder = std::getenv("KIMBET_SAVES_INTO");
  if (!folder) GTEST_SKIP() << "run by ASaveKilledAtAnyMomentLeavesAllItsPagesOrNone";
  fake->height = 3000;  // 8 pages
  const auto saving =
      request("publishLongImageSave", nlohmann::json::object(), {{"folder", folder}});
  for (;;) reply("main", text_of(saving));
}

// Killed at random moments of its saves, a process never leaves part of a save's eight pages
// once the folder's next write has swept it: a kill while the pages are written leaves them
// under temporary names, which go, and one while they are moved in leaves the moves recorded,
// which the sweep finishes.
TEST_F(PublishLongImage, ASaveKilledAtAnyMomentLeavesAllItsPagesOrNone) {
  const auto out = scratch / "out";
  std::mt19937 random(61);
  std::size_t left_behind = 0;
  for (std::size_t round = 0; round < kimbet::testing::fuzz_iterations(5); ++round) {
    const std::size_t before = kimbet::testing::names_in(out).size();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("KIMBET_SAVES_INTO", out.c_str(), 1);
      ::setenv("TMPDIR", scratch.root().c_str(), 1);
      ::execl("/proc/self/exe", "test_commands", "--gtest_filter=PublishLongImage.SavesUntilKilled",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Killed once the folder has gained a random number of entries, its temporary files
    // among them: in the middle of writing, of moving in, or between two saves.
    const std::size_t wanted = before + std::uniform_int_distribution<std::size_t>(1, 16)(random);
    int status = 0;
    while (kimbet::testing::names_in(out).size() < wanted &&
           ::waitpid(child, &status, WNOHANG) == 0)
      std::this_thread::yield();
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself: " << status;

    left_behind += filesystem::sweep_temporaries(out);
    std::map<std::string, std::size_t> pages;  // base name to its pages
    for (const std::string& name : kimbet::testing::names_in(out)) {
      ASSERT_TRUE(name.ends_with(".png") && !name.starts_with(".kimbet-")) << name;
      ++pages[name.substr(0, name.size() - std::string_view("-01.png").size())];
    }
    for (const auto& [base, count] : pages) EXPECT_EQ(count, 8u) << base << " in round " << round;
  }
  EXPECT_GT(left_behind, 0u);  // some kills came while pages were being written

  // A save sweeps what a killed one left.
  ASSERT_TRUE(filesystem::create_temporary(out));
  fake->height = 3000;
  save();
  for (const std::string& name : kimbet::testing::names_in(out))
    EXPECT_FALSE(name.starts_with(".kimbet-")) << name;
}

TEST_F(PublishLongImage, AnUntitledDocumentIsSavedAsKimbet) {
  id = untitled("main", "Just text.");
  fake->height = 100;
  EXPECT_EQ(save()["paths"], (nlohmann::json{(scratch / "out" / "Kimbet.png").string()}));
}

TEST_F(PublishLongImage, TheWatermarkIsTrimmedAndCutToFortyCharacters) {
  const std::string forty(40, 'a');
  reply("main", text_of(request("publishLongImage", {{"watermark", "  " + forty + "b  "}})));
  ASSERT_EQ(fake->footers.size(), 1u);
  EXPECT_NE(fake->footers[0].find("<span class=\"mark\">" + forty + "</span>"), std::string::npos);
  EXPECT_EQ(fake->footers[0].find('b' + forty), std::string::npos);
}

TEST_F(PublishLongImage, ChoicesOutsideTheirSetsAreRefused) {
  const std::string bad_choice =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.publishLongImage"}}})";
  const std::string bad_preset =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"ui.publishTitle"}}})";
  const struct {
    nlohmann::json long_options;
    std::string preset;
    std::string answer;
  } cases[] = {
      {{{"width", 749}}, "long-image", bad_choice},
      {{{"width", 1081}}, "long-image", bad_choice},
      {{{"width", 0}}, "long-image", bad_choice},
      {{{"scale", 1}}, "long-image", bad_choice},
      {{{"scale", 4}}, "long-image", bad_choice},
      {nlohmann::json::object(), "wechat", bad_preset},
      {nlohmann::json::object(), "no-such-preset", bad_preset},
  };
  for (const auto& c : cases) {
    auto asked = request("publishLongImage", c.long_options);
    asked["preset"] = c.preset;
    EXPECT_EQ(answer("main", text_of(asked)), c.answer) << c.long_options;
  }
  EXPECT_EQ(fake->taken, 0);
  for (const auto* ratio : {"4:3", "16:9", ""}) {
    EXPECT_FALSE(decode_request_text(text_of(request("publishLongImage", {{"ratio", ratio}}))).ok())
        << ratio;
  }
}

TEST_F(PublishLongImage, AFolderThatIsNoFolderIsRefusedBeforeDrawing) {
  kimbet::testing::put(scratch / "file", "");
  for (const auto& folder : {scratch / "missing", scratch / "file", scratch / "missing" / ".."}) {
    const auto asked =
        request("publishLongImageSave", nlohmann::json::object(), {{"folder", folder.string()}});
    EXPECT_EQ(
        answer("main", text_of(asked)),
        text_of({{"code", "Localized"},
                 {"message",
                  {{"key", "backend.pathMissing"}, {"values", {{"path", folder.string()}}}}}}));
  }
  EXPECT_EQ(fake->taken, 0);
}

TEST_F(PublishLongImage, AnotherWindowsDocumentIsRefused) {
  EXPECT_EQ(answer("window-2", text_of(request("publishLongImage"))),
            R"({"code":"OtherWindow","message":"main"})");
  EXPECT_EQ(fake->taken, 0);
}

// The save folder on a file system of 24 KiB: room for the first page or two, not for all.
class LongImageMounts : public PublishLongImage {
 protected:
  void SetUp() override {
    if (!kimbet::testing::own_mount_namespace())
      GTEST_SKIP() << "needs a mount namespace of its own: "
                   << kimbet::testing::no_mount_namespace();
    PublishLongImage::SetUp();
    if (::mount("kimbet-test", (scratch / "out").c_str(), "tmpfs", 0, "size=24k,mode=0755") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2((scratch / "out").c_str(), MNT_DETACH);
  }
  bool mounted = false;
};

TEST_F(LongImageMounts, AFullDiskLeavesNoPageUnderItsName) {
  fake->height = 3000;  // 8 pages
  const nlohmann::json shown = reply("main", text_of(request("publishLongImage")));
  const auto saving = request("publishLongImageSave", nlohmann::json::object(),
                              {{"folder", (scratch / "out").string()}});
  EXPECT_EQ(answer("main", text_of(saving)),
            R"({"code":"Io","message":"No space left on device"})");
  EXPECT_EQ(kimbet::testing::names_in(scratch / "out"), std::vector<std::string>{});
}

}  // namespace
}  // namespace kimbet::commands::testing
