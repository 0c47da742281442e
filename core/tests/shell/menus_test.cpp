// The pages' menus on the FakeApp: the description read into items, accelerators in the
// desktop's form, the commands that show a menu and the ones that are refused.
#include "main/menus.h"

#include <gtest/gtest.h>

#include "fake_app.h"

namespace kimbet::main::menus {
namespace {

using testing::Answer;
using testing::AppTest;

// The menus shown, by window.
struct FakeHost final : MenuHost {
  // False tells the command that the window does not exist. For a known window the new menu
  // replaces the one shown before, and the pointer is kept as it is, so tests can tell whether two
  // windows share one menu.
  bool show(std::string_view label, std::shared_ptr<const Menu> menu) override {
    if (!windows.has(label)) return false;
    shown[std::string(label)] = std::move(menu);
    return true;
  }
  platform::WindowHost& windows;
  std::map<std::string, std::shared_ptr<const Menu>> shown;
  // In the initialiser the inner name is the parameter, which shadows the member. The member is a
  // reference, so the window host has to outlive this object.
  explicit FakeHost(platform::WindowHost& windows) : windows(windows) {}
};

// An item as one line: kind, id, text, accelerator, "off" when disabled, then its items.
std::string outline(const std::vector<Item>& items) {
  // A submenu is written in brackets with its own items inside and without an id, a plain item as
  // id=text. Each entry ends in a semicolon, so File holding one Save item gives
  // "[File:file.save=Save;];".
  std::string text;
  for (const Item& item : items) {
    if (item.kind == Item::Kind::Separator) {
      text += "---;";
      // A separator has nothing else to print, and skipping the rest keeps a second semicolon out.
      continue;
    }
    text += item.kind == Item::Kind::Submenu ? "[" + item.text + ":" + outline(item.items) + "]"
                                             : item.id + "=" + item.text;
    if (!item.accelerator.empty()) text += " " + item.accelerator;
    if (!item.enabled) text += " off";
    text += ";";
  }
  return text;
}

// An item without "enabled" counts as enabled, and a submenu may leave out its items altogether,
// as View does; both that and an empty list read as a submenu with nothing in it.
TEST(MenuDescription, ReadsSubmenusItemsAndSeparators) {
  const auto menu = read_menu(std::move(json::parse(R"({"id":"bar","items":[
      {"kind":"Submenu","text":"File","items":[
        {"kind":"MenuItem","id":"file.save","text":"Save","accelerator":"CmdOrCtrl+S"},
        {"kind":"Predefined","item":"Separator"},
        {"kind":"MenuItem","id":"file.close","text":"Close","enabled":false},
        {"kind":"Submenu","text":"Recent","items":[]}]},
      {"kind":"Submenu","text":"View","enabled":false}]})"))
                                  .value());
  ASSERT_TRUE(menu.ok()) << menu.error().debug();
  EXPECT_EQ(menu->id, "bar");
  EXPECT_EQ(outline(menu->items),
            "[File:file.save=Save <Control>s;---;file.close=Close off;[Recent:];];[View:] off;");
}

// Only the exact lower-case text "rtl" mirrors the menu. Another spelling or another type is
// ignored, not refused, so the menu is still read.
TEST(MenuDescription, MirrorsOnlyForRightToLeft) {
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"items":[]})", false},
      {R"({"items":[],"direction":"rtl"})", true},
      {R"({"items":[],"direction":"ltr"})", false},
      {R"({"items":[],"direction":"RTL"})", false},
      {R"({"items":[],"direction":true})", false},
  };
  for (const auto& [options, mirrored] : cases) {
    const auto menu = read_menu(std::move(json::parse(options)).value());
    ASSERT_TRUE(menu.ok()) << options;
    EXPECT_EQ(menu->right_to_left, mirrored) << options;
  }
}

// One bad item refuses the whole description. An empty id is treated like a missing one, and an
// item without "kind" is refused, never guessed from its other keys.
TEST(MenuDescription, RefusesMisshapenItems) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([])", "menu: \"options\" is not an object"},
      {R"({"items":{}})", "menu: \"items\" is not a list"},
      {R"({"items":[7]})", "menu: an item is not an object"},
      {R"({"items":[{"text":"File"}]})", "menu: an item has no \"kind\""},
      {R"({"items":[{"kind":"Check","text":"Wrap"}]})", "menu: unknown kind Check"},
      {R"({"items":[{"kind":"MenuItem","id":"a"}]})", "menu: a MenuItem has no \"text\""},
      {R"({"items":[{"kind":"MenuItem","text":"A","id":""}]})", "menu: a MenuItem has no \"id\""},
      {R"({"items":[{"kind":"Predefined","item":"Quit"}]})",
       "menu: only the predefined item \"Separator\" is offered"},
  };
  for (const auto& [options, refusal] : cases) {
    const auto menu = read_menu(std::move(json::parse(options)).value());
    ASSERT_FALSE(menu.ok()) << options;
    EXPECT_EQ(menu.error().text(), refusal) << options;
  }
  // Eight levels are read, a ninth is refused.
  const auto nested = [](int levels) {
    std::string text = R"({"kind":"MenuItem","id":"x","text":"X"})";
    // Each round wraps the text so far in one more submenu. The innermost MenuItem is a level of
    // its own, so nested(7) is 8 levels deep and nested(8) is 9.
    for (int i = 0; i < levels; ++i)
      text = R"({"kind":"Submenu","text":"S","items":[)" + text + "]}";
    return std::move(json::parse(R"({"items":[)" + text + "]}")).value();
  };
  EXPECT_TRUE(read_menu(nested(7)).ok());
  EXPECT_EQ(read_menu(nested(8)).error().text(), "menu: nested past 8 levels");
}

// Modifiers come first, in any case, and exactly one key comes last; a single letter is lowered,
// while names such as F4 stay as written. An empty result means no accelerator: that is the answer
// for a modifier alone, a key before a modifier, an empty part as in "Ctrl++", and two keys.
TEST(MenuAccelerator, TakesThePagesFormIntoTheDesktops) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"CmdOrCtrl+S", "<Control>s"},
      {"CmdOrCtrl+Shift+S", "<Control><Shift>s"},
      {"ctrl+alt+1", "<Control><Alt>1"},
      {"Super+F4", "<Super>F4"},
      {"Delete", "Delete"},
      {"", ""},
      {"Shift", ""},
      {"S+Shift", ""},
      {"Ctrl++", ""},
      {"Ctrl+S+T", ""},
  };
  for (const auto& [written, form] : cases) EXPECT_EQ(accelerator(written), form) << written;
}

// Runs the menu commands against two windows, main and window-1. The fake menu host looks at the
// same window host as the app, so a window added to the app can also show a menu.
class MenuCommands : public AppTest {
 protected:
  void SetUp() override {
    // The base has to be called by hand, since this override hides it; without it there would be
    // no Engine for the fixture.
    AppTest::SetUp();
    app.host->add("main");
    app.host->add("window-1");
    add_menu_commands(router, app, host);
  }
  std::string call(std::string command, std::string_view label, std::string_view arguments) {
    Answer answer;
    router.route(Invoke{"plugin:menu|" + std::move(command), std::string(label),
                        std::move(json::parse(arguments)).value(), answer.resolver});
    return *answer.text;
  }

  // The base class is constructed before these members, so app.host already exists when it is
  // dereferenced here.
  FakeHost host{*app.host};
  support::Pool pool;
  Router router{app, pool};
};

// The answer to new is the menu's number and its id, with an empty id when the page gave none.
// Numbers run on across windows: window-1 gets 1, main gets 2.
TEST_F(MenuCommands, ShowAMenuOverItsWindowAndHandTheChoiceToThePage) {
  const std::string description =
      R"({"kind":"Menu","handler":{"__CHANNEL__":3},"options":{"id":"bar","items":[
          {"kind":"Submenu","text":"File","items":[{"kind":"MenuItem","id":"file.save","text":"Save"}]}]}})";
  EXPECT_EQ(call("new", "window-1", description), R"({"ok":[1,"bar"]})");
  EXPECT_EQ(call("new", "main", R"({"kind":"Menu","options":{}})"), R"({"ok":[2,""]})");
  // No "window" is named, so the menu goes to the window that made the call.
  EXPECT_EQ(call("set_as_window_menu", "window-1", R"({"rid":1})"), R"({"ok":null})");
  ASSERT_TRUE(host.shown.contains("window-1"));
  EXPECT_EQ(outline(host.shown["window-1"]->items), "[File:file.save=Save;];");
  // The choice goes to the channel of the page that made the menu.
  host.shown["window-1"]->handler->send(R"("file.save")");
  // The channel is found under the maker's label and the number in "__CHANNEL__", here window-1
  // and 3.
  EXPECT_EQ(app.channels.at("window-1 #3")->messages, (std::vector<std::string>{R"("file.save")"}));

  EXPECT_EQ(call("set_as_app_menu", "main", R"({"rid":2})"), R"({"ok":null})");
  // An app menu goes to every window, so window-1 loses its own menu and both now hold the same
  // object. That is menu 2, which was made without a handler.
  EXPECT_EQ(host.shown["main"], host.shown["window-1"]);
  EXPECT_FALSE(host.shown["main"]->handler);
}

// Commands for changing a menu piece by piece are refused with a hint to describe it anew, while
// the help menu command is accepted and does nothing.
TEST_F(MenuCommands, RefuseWhatTheyCannotShow) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"new", R"({"kind":"Submenu","options":{}})",
       R"({"err":"menu: new takes {kind: \"Menu\", options}"})"},
      {"new", R"({"kind":"Menu","options":{"items":[{"text":"A"}]}})",
       R"({"err":"menu: an item has no \"kind\""})"},
      {"set_as_window_menu", R"({"rid":9})", R"({"err":"menu: no menu with that \"rid\""})"},
      {"set_as_window_menu", R"({"rid":"1"})", R"({"err":"menu: no menu with that \"rid\""})"},
      {"set_as_window_menu", R"({"rid":1,"window":"window-2"})",
       R"({"err":"menu: no window labelled window-2"})"},
      {"append", R"({"rid":1})",
       R"({"err":"menu: append is not offered; describe the whole menu with new"})"},
      {"set_as_help_menu_for_nsapp", R"({"rid":1})", R"({"ok":null})"},
  };
  // Makes menu 1 first, so that the rid "1" is refused for being a text and window-2 for being no
  // window, not because the menu is missing.
  EXPECT_EQ(call("new", "main", R"({"kind":"Menu","options":{}})"), R"({"ok":[1,""]})");
  for (const auto& [command, arguments, answer] : cases) {
    EXPECT_EQ(call(command, "main", arguments), answer) << command << " " << arguments;
  }
  // Covers the accepted help menu call as well: it answered null without showing anything.
  EXPECT_TRUE(host.shown.empty());
}

}  // namespace
}  // namespace kimbet::main::menus
