// The settings row.

#include <string>

#include "config/store.h"
#include "database/fixture.h"

namespace kimbet::config::store {
namespace {

using SettingsRow = database::testing::DataFolder;

TEST_F(SettingsRow, ReadsNormalisedAndWritesValidated) {
  auto database = open();
  EXPECT_EQ(settings(database).value(), Settings::defaults());

  Settings chosen;
  // The chosen flag does not keep this name: "github" is read back as "sky".
  chosen.theme = "github";
  chosen.theme_chosen = true;
  chosen.spacing = 5;  // not chosen: settles back to the default
  ASSERT_TRUE(set_settings(database, chosen));
  EXPECT_TRUE(has_settings(database).value());
  const auto read = settings(database).value();
  EXPECT_EQ(read.theme, "sky");
  EXPECT_EQ(read.spacing, Settings::defaults().spacing);

  Settings refused;
  // Below the lowest accepted zoom of 50. The write must fail as a whole, so the later read still
  // finds the theme stored before.
  refused.display_zoom = 10;
  auto failed = set_settings(database, refused);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            messages::Message("backend.invalid").label("subject", "backend.settings"));
  EXPECT_EQ(settings(database).value().theme, "sky");

  // Goes around set_settings to store JSON that ends after a colon. Reading must then return an
  // Invalid error with the parser's position and not fall back to the defaults.
  ASSERT_TRUE(exec(database, "UPDATE settings SET value='{\"language\":' WHERE id=1"));
  auto broken = settings(database);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().is(error::Kind::Invalid));
  EXPECT_NE(broken.error().text().find("at line 1 column"), std::string::npos)
      << broken.error().text();
}

}  // namespace
}  // namespace kimbet::config::store
