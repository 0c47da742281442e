#pragma once
// The pages' menus ("plugin:menu|..."). A page describes its menu bar whole with "new" and
// shows it over its window ("set_as_window_menu") or over every window there is
// ("set_as_app_menu"); the desktop draws it natively and tells the id of each chosen item,
// as a JSON text, on the channel the page passed as "handler". The two calls for desktops
// with one menu bar per application ("set_as_help_menu_for_nsapp",
// "set_as_windows_menu_for_nsapp") do nothing. A menu is changed by describing it anew:
// the other menu commands are refused with "menu: <command> is not offered; describe the
// whole menu with new".
//
//   new {kind: "Menu", options: {id?, items: [item], direction?}, handler?: channel} -> [rid, id]
//     direction: "rtl" mirrors the bar, for a right-to-left interface language
//     item: {kind: "Submenu", text, items: [item], enabled?}
//         | {kind: "MenuItem", id, text, accelerator?, enabled?}
//         | {kind: "Predefined", item: "Separator"}
//   set_as_window_menu {rid, window?} -> null     window: a label, else the caller's
//   set_as_app_menu {rid} -> null
// A misshapen description, an unknown rid or window are refused with a text naming them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "json/reader.h"
#include "main/app_handle.h"
#include "main/router.h"
#include "platform/channel.h"

namespace kimbet::main::menus {

struct Item {
  enum class Kind { Action, Submenu, Separator };
  Kind kind = Kind::Action;
  std::string id;           // an action's, as the page named it
  std::string text;         // with "_" before the letter that reaches it from the keyboard
  std::string accelerator;  // the desktop's form ("<Control><Shift>s"); empty: none
  bool enabled = true;
  std::vector<Item> items;  // a submenu's
};

struct Menu {
  std::string id;
  std::vector<Item> items;
  bool right_to_left = false;
  std::string language;  // the interface language's tag ("ja", "pt-BR"); empty: not given
  std::shared_ptr<platform::Channel> handler;  // null: choices go nowhere
};

// Where menus are shown.
class MenuHost {
 public:
  virtual ~MenuHost() = default;
  // Shows `menu` as the menu bar of the window `label`, replacing the one it had; false
  // when there is no such window.
  virtual bool show(std::string_view label, std::shared_ptr<const Menu> menu) = 0;
};

// The menu of the options of "new" (handler not set). Fails with Invalid naming what is
// misshapen: an item without a kind, text or id, an unknown kind, nesting past 8 levels.
Result<Menu> read_menu(const json::Value& options);

// The desktop's form of an accelerator as pages write it ("CmdOrCtrl+Shift+S",
// "Alt+F4", "Ctrl+1"): "<Control><Shift>s". Empty for an empty or unreadable one.
std::string accelerator(std::string_view written);

// Adds the menu commands; menus are drawn by `host`.
void add_menu_commands(Router& router, AppHandle& app, MenuHost& host);

}  // namespace kimbet::main::menus
