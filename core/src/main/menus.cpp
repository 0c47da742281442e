/*
 * Turns a page's JSON description of a menu into a Menu, keeps it under a rid, and later hands it
 * to the MenuHost for one window or for all current ones. read_menu goes down the description
 * through read_items and read_item, which call each other for submenus, and the first error ends
 * the whole reading. A kept menu is const and shared, so the table and the host can hold the same
 * one. Menu commands that the permission table knows but that have no handler here get one that
 * refuses them.
 */
#include "main/menus.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "main/acl.h"

namespace kimbet::main::menus {
namespace {

// The top list is level 1 and a submenu's list is one deeper, so eight lists within each other
// pass and a ninth is refused. This also bounds the recursion.
constexpr int kMostDepth = 8;
constexpr std::string_view kPrefix = "plugin:menu|";

// A value of another type counts as missing, so an id given as a number is reported as no id at
// all.
std::optional<std::string> text_of(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value && value->is_string() ? std::optional<std::string>(value->string()) : std::nullopt;
}

// Only a literal false disables an item; a missing value, 0 or the text "false" leaves it enabled.
bool enabled_of(const json::Value& object) {
  const json::Value* value = object.find("enabled");
  return !value || value->type() != json::Value::Type::Bool || value->boolean();
}

Result<std::vector<Item>> read_items(const json::Value& list, int depth);

Result<Item> read_item(const json::Value& object, int depth) {
  if (!object.is_object()) return error::Error::invalid("menu: an item is not an object");
  const auto kind = text_of(object, "kind");
  if (!kind) return error::Error::invalid("menu: an item has no \"kind\"");
  Item item;
  if (*kind == "Predefined") {
    // A missing "item" compares unequal too and is refused. Separators are settled before the text
    // check below, as they carry no text.
    if (text_of(object, "item") != "Separator")
      return error::Error::invalid("menu: only the predefined item \"Separator\" is offered");
    item.kind = Item::Kind::Separator;
    return item;
  }
  auto text = text_of(object, "text");
  // This comes before the kind is checked, so an unknown kind without a text is reported for the
  // missing text.
  if (!text) return error::Error::invalid(fmt::format("menu: a {} has no \"text\"", *kind));
  item.text = std::move(*text);
  item.enabled = enabled_of(object);
  if (*kind == "Submenu") {
    item.kind = Item::Kind::Submenu;
    const json::Value* items = object.find("items");
    // A submenu without "items" is kept as an empty one, whereas "items" of the wrong type fails
    // the menu.
    if (!items) return item;
    item.items = KIMBET_TRY(read_items(*items, depth + 1));
    return item;
  }
  if (*kind != "MenuItem")
    return error::Error::invalid(fmt::format("menu: unknown kind {}", *kind));
  auto id = text_of(object, "id");
  if (!id || id->empty()) return error::Error::invalid("menu: a MenuItem has no \"id\"");
  item.id = std::move(*id);
  // An accelerator that cannot be read becomes empty: the item stays and merely has no shortcut.
  item.accelerator = accelerator(text_of(object, "accelerator").value_or(""));
  return item;
}

Result<std::vector<Item>> read_items(const json::Value& list, int depth) {
  if (depth > kMostDepth) return error::Error::invalid("menu: nested past 8 levels");
  if (!list.is_array()) return error::Error::invalid("menu: \"items\" is not a list");
  std::vector<Item> items;
  for (const json::Value& value : list.items())
    items.push_back(KIMBET_TRY(read_item(value, depth)));
  return items;
}

// The menus made so far, by rid.
class Menus {
 public:
  // The counter is raised first, so the first rid is 1. No entry is taken out again, so a rid
  // stays good as long as the table.
  std::uint64_t keep(std::shared_ptr<const Menu> menu) {
    std::lock_guard guard(lock_);
    menus_.emplace(++last_, std::move(menu));
    return last_;
  }
  // The share is copied under the lock, so the caller can use the menu after the lock is released.
  std::shared_ptr<const Menu> find(const Invoke& invoke) {
    const json::Value* rid = argument(invoke, "rid");
    if (!rid || rid->type() != json::Value::Type::Unsigned) return nullptr;
    std::lock_guard guard(lock_);
    const auto found = menus_.find(rid->unsigned_number());
    return found == menus_.end() ? nullptr : found->second;
  }

 private:
  std::mutex lock_;
  std::uint64_t last_ = 0;
  std::map<std::uint64_t, std::shared_ptr<const Menu>> menus_;
};

}  // namespace

// Only "items" can fail here once the options are an object; an id, direction or language of
// another type falls back to its default, and missing items give an empty menu.
Result<Menu> read_menu(const json::Value& options) {
  if (!options.is_object()) return error::Error::invalid("menu: \"options\" is not an object");
  Menu menu;
  menu.id = text_of(options, "id").value_or("");
  menu.right_to_left = text_of(options, "direction") == "rtl";
  menu.language = text_of(options, "language").value_or("");
  if (const json::Value* items = options.find("items"))
    menu.items = KIMBET_TRY(read_items(*items, 1));
  return menu;
}

// Each part between "+" signs is either a known modifier or the key. "CmdOrCtrl+Shift+S" adds
// <Control>, then <Shift>, then sets the key "s". Modifiers keep the order they were written in.
std::string accelerator(std::string_view written) {
  static const std::pair<std::string_view, std::string_view> kModifiers[] = {
      {"cmdorctrl", "<Control>"}, {"commandorcontrol", "<Control>"},
      {"ctrl", "<Control>"},      {"control", "<Control>"},
      {"cmd", "<Control>"},       {"command", "<Control>"},
      {"super", "<Super>"},       {"meta", "<Super>"},
      {"shift", "<Shift>"},       {"alt", "<Alt>"},
      {"option", "<Alt>"},
  };
  std::string modifiers;
  std::string key;
  // The bound includes the end of the text so that an empty last part is seen: "Ctrl+" comes round
  // again with start 5, equal to its size, and is refused. After a normal last part start is size
  // + 1 and the loop ends.
  for (std::size_t start = 0; start <= written.size();) {
    const std::size_t end = std::min(written.find('+', start), written.size());
    const std::string_view part = written.substr(start, end - start);
    start = end + 1;
    // Nothing may follow the key, and no part is empty.
    if (part.empty() || !key.empty()) return "";
    std::string lower;
    for (char c : part)
      lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const auto modifier = std::find_if(std::begin(kModifiers), std::end(kModifiers),
                                       [&](const auto& known) { return known.first == lower; });
    if (modifier != std::end(kModifiers)) {
      modifiers += modifier->second;
    } else {
      // Letters are named in lower case; other keys by their own names ("F4", "Delete").
      key = part.size() == 1 ? lower : std::string(part);
    }
  }
  // Modifiers alone, as in "Ctrl+Shift", name no key and give an empty result.
  return key.empty() ? "" : modifiers + key;
}

// The handlers keep references to `app` and `host`, so both must outlive the router's use of them.
void add_menu_commands(Router& router, AppHandle& app, MenuHost& host) {
  auto menus = std::make_shared<Menus>();
  router.add("plugin:menu|new", [&app, menus](const Invoke& invoke) {
    const json::Value* kind = argument(invoke, "kind");
    const json::Value* options = argument(invoke, "options");
    if (!kind || !kind->is_string() || kind->string() != "Menu" || !options) {
      return void(invoke.resolver->reject("menu: new takes {kind: \"Menu\", options}"));
    }
    auto menu = read_menu(*options);
    if (!menu.ok()) return void(invoke.resolver->reject(menu.error().text()));
    // The channel has to be set now, since the menu becomes const when it is kept. Without a
    // "handler" it stays null.
    if (const auto handler = channel_argument(invoke, "handler")) {
      menu->handler = app.channel(invoke.label, *handler);
    }
    // Copied because the next statement moves the menu away.
    const std::string id = menu->id;
    const std::uint64_t rid = menus->keep(std::make_shared<const Menu>(std::move(menu).value()));
    invoke.resolver->resolve(nlohmann::json::array({rid, id}));
  });
  router.add("plugin:menu|set_as_window_menu", [&host, menus](const Invoke& invoke) {
    const auto menu = menus->find(invoke);
    if (!menu) return void(invoke.resolver->reject("menu: no menu with that \"rid\""));
    const std::string window = text_argument(invoke, "window", invoke.label);
    if (!host.show(window, menu)) {
      return void(invoke.resolver->reject(fmt::format("menu: no window labelled {}", window)));
    }
    invoke.resolver->resolve(nullptr);
  });
  router.add("plugin:menu|set_as_app_menu", [&app, &host, menus](const Invoke& invoke) {
    const auto menu = menus->find(invoke);
    if (!menu) return void(invoke.resolver->reject("menu: no menu with that \"rid\""));
    // This reaches the windows open at this moment; one opened later does not get the menu from
    // here. A label whose window has gone is passed over.
    for (const std::string& label : app.windows().labels()) host.show(label, menu);
    invoke.resolver->resolve(nullptr);
  });
  for (const char* name :
       {"plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_windows_menu_for_nsapp"}) {
    router.add(name, [](const Invoke& invoke) { invoke.resolver->resolve(nullptr); });
  }
  constexpr std::string_view kOffered[] = {"new", "set_as_window_menu", "set_as_app_menu",
                                           "set_as_help_menu_for_nsapp",
                                           "set_as_windows_menu_for_nsapp"};
  for (const auto& [command, grants] : acl::table()) {
    if (!command.starts_with(kPrefix)) continue;
    const std::string_view name = command.substr(kPrefix.size());
    // Router::add replaces an existing handler, so without this skip the refusals would overwrite
    // the commands added above.
    if (std::find(std::begin(kOffered), std::end(kOffered), name) != std::end(kOffered)) continue;
    router.add(
        std::string(command),
        [refusal = fmt::format("menu: {} is not offered; describe the whole menu with new", name)](
            const Invoke& invoke) { invoke.resolver->reject(refusal); });
  }
}

}  // namespace kimbet::main::menus
