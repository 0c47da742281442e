/*
 * Checks which window may call which framework command. The tests go from data to verdict: the
 * grants table is walked as a whole, then the label patterns it uses are matched alone, then
 * refusal is asked about command and label together. An empty optional from refusal means the call
 * is allowed; otherwise it holds the text the page receives.
 */
#include "main/acl.h"

#include <gtest/gtest.h>

namespace kimbet::main::acl {
namespace {

TEST(Acl, ResolvesOneHundredAndFourCommandsAndFourOverlayGrants) {
  std::size_t commands = 0, overlay_grants = 0;
  for (const auto& [command, grants] : table()) {
    ++commands;
    // Has to be an ASSERT: the next line indexes grants[0], which would be out of range on an
    // empty list.
    ASSERT_GE(grants.size(), 1u) << command;
    EXPECT_EQ(grants[0], (std::vector<std::string_view>{"main", "window-*"})) << command;
    // Overlay grants come second and are counted apart, so giving a shot-* window one more command
    // fails the count below until it is raised on purpose.
    if (grants.size() == 2) {
      ++overlay_grants;
      EXPECT_EQ(grants[1], std::vector<std::string_view>{"shot-*"}) << command;
    }
  }
  EXPECT_EQ(commands, 104u);
  EXPECT_EQ(overlay_grants, 4u);
}

// A star stands for any run of characters, the empty one included, so "window-*" takes "window-"
// but not "window". The rest must match exactly, case included, from first to last character:
// "a*b*c" refuses "aXbY" because nothing is left to match the c.
TEST(Acl, GlobMatchesTheWholeLabel) {
  struct Case {
    std::string_view pattern, label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "Main", false},
      {"window-*", "window-", true},
      {"window-*", "window-1a2b", true},
      {"window-*", "window", false},
      {"window-*", "windowx-1", false},
      {"shot-*", "shot-0", true},
      {"shot-*", "xshot-0", false},
      {"*", "", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"*-*", "window-", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.label), c.matches) << c.pattern << " " << c.label;
  }
}

// Near misses of a granted label (main-2, windowx, the empty label) are refused, and so are near
// misses of a granted command, such as another case or a hyphen for the underscore.
TEST(Acl, GrantsAndRefusesByWindowKind) {
  struct Case {
    std::string_view command, label;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:window|set_title", "main", true},
      {"plugin:window|set_title", "window-0b9f6c1e-3c4d-4e5f-8a9b-0c1d2e3f4a5b", true},
      {"plugin:window|destroy", "window-", true},
      {"plugin:clipboard-manager|write_html", "main", true},
      {"plugin:dialog|save", "main", true},
      {"plugin:updater|check", "main", true},
      {"plugin:process|restart", "window-x", true},
      {"plugin:event|listen", "shot-0", true},
      {"plugin:event|emit", "shot-1", true},
      {"plugin:window|set_title", "shot-0", false},
      {"plugin:window|set_title", "main-2", false},
      {"plugin:window|set_title", "mainwindow", false},
      {"plugin:window|set_title", "window", false},
      {"plugin:window|set_title", "windowx", false},
      {"plugin:window|set_title", "", false},
      {"plugin:clipboard-manager|read_image", "main", false},
      {"plugin:dialog|message", "main", false},
      {"plugin:process|exit", "main", false},
      {"plugin:updater|download", "main", false},
      {"plugin:global-shortcut|register", "main", false},
      {"plugin:Window|set_title", "main", false},
      {"plugin:window|set-title", "main", false},
  };
  for (const Case& c : cases) {
    const auto refused = refusal(c.command, c.label);
    EXPECT_EQ(!refused.has_value(), c.allowed) << c.command << " from " << c.label;
    if (refused) {
      EXPECT_EQ(*refused, "Command " + std::string(c.command) + " not allowed by ACL");
    }
  }
}

}  // namespace
}  // namespace kimbet::main::acl
