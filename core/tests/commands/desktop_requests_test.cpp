// The requests that ask the desktop, on its recording fakes: the themes folder shown, and
// the default-application status and claims.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/fixture.h"

namespace kimbet::commands::testing {
namespace {

using platform::default_app::Answer;
using platform::default_app::Types;
using DesktopRequests = EngineTest;

TEST_F(DesktopRequests, RevealThemesMakesThePrivateFolderShowsItAndAnswersItsPath) {
  const std::filesystem::path themes = scratch / "data" / "themes";
  // Removed first, so that the request has to make the folder itself.
  std::filesystem::remove_all(themes);
  EXPECT_EQ(reply("main", R"({"type":"revealThemes"})"), themes.string());
  struct stat status {};
  ASSERT_EQ(::stat(themes.c_str(), &status), 0);
  // The mask drops the file type from the mode. What remains gives read, write and search to the
  // owner and nothing to others.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // An existing folder is no error.
  EXPECT_EQ(reply("main", R"({"type":"revealThemes"})"), themes.string());
  EXPECT_EQ(opener->calls(),
            (std::vector<std::string>{"reveal " + themes.string(), "reveal " + themes.string()}));
}

TEST_F(DesktopRequests, RevealThemesFailsWithIoWhenTheFolderCannotBeMade) {
  const std::filesystem::path themes = scratch / "data" / "themes";
  std::filesystem::remove_all(themes);
  // A plain file under the folder's name makes creating it fail.
  kimbet::testing::put(themes, "a file where the folder goes");
  const auto answered = run("main", R"({"type":"revealThemes"})");
  ASSERT_FALSE(answered.ok());
  EXPECT_TRUE(answered.error().is(error::Kind::Io)) << answered.error().debug();
  // The desktop must not be asked to show a folder that could not be made.
  EXPECT_TRUE(opener->calls().empty());
}

TEST_F(DesktopRequests, DefaultApplicationStatusAndClaims) {
  EXPECT_EQ(answer("main", R"({"type":"defaultApp"})"),
            R"({"isDefault":false,"refused":false,"supported":true,"textDefault":false})");
  default_app->set(Types::Markdown, Answer::Default);
  // The claim for text is accepted, yet textDefault stays false: the flags repeat what the desktop
  // answers, and the fake's answer was set for Markdown alone.
  EXPECT_EQ(answer("main", R"({"type":"setTextDefaultApp"})"),
            R"({"isDefault":true,"refused":false,"supported":true,"textDefault":false})");
  default_app->refuse_claims(true);
  // A refusal does not hide the current state, so isDefault is still true beside it.
  EXPECT_EQ(answer("main", R"({"type":"setDefaultApp"})"),
            R"({"isDefault":true,"refused":true,"supported":true,"textDefault":false})");
  // Both claims reached the desktop in the order asked, the refused one included.
  EXPECT_EQ(default_app->claims(), (std::vector<Types>{Types::Text, Types::Markdown}));
  // A desktop that cannot tell answers every flag false.
  default_app->set(Types::Markdown, Answer::Unsupported);
  EXPECT_EQ(answer("main", R"({"type":"defaultApp"})"),
            R"({"isDefault":false,"refused":false,"supported":false,"textDefault":false})");
}

}  // namespace
}  // namespace kimbet::commands::testing
