#include "desktop/menus.h"

#include <string>

#include "desktop/language.h"
#include "support/json_text.h"

namespace kimbet::desktop {
namespace {

using main::menus::Item;
using main::menus::Menu;

constexpr char kGroup[] = "kmenu";

// A label as the toolkit reads it, where "_" marks a mnemonic.
std::string label_of(const std::string& text) {
  std::string label;
  for (char c : text) {
    if (c == '_') label.push_back('_');
    label.push_back(c);
  }
  return label;
}

// An accelerator as the toolkit parses it: a key written as its character ("<Control>=")
// is named by its key ("<Control>equal"). Empty when the toolkit reads no key in it.
std::string accel_of(const std::string& accelerator) {
  const std::size_t end = accelerator.rfind('>');
  const std::string modifiers = end == std::string::npos ? "" : accelerator.substr(0, end + 1);
  std::string key = accelerator.substr(modifiers.size());
  if (key.size() == 1) {
    const guint keyval = gdk_unicode_to_keyval(static_cast<unsigned char>(key[0]));
    if (const char* name = gdk_keyval_name(keyval)) key = name;
  }
  const std::string named = modifiers + key;
  guint parsed = 0;
  GdkModifierType parsed_modifiers{};
  gtk_accelerator_parse(named.c_str(), &parsed, &parsed_modifiers);
  return parsed == 0 ? "" : named;
}

// The items as a GMenu, a section between each two separators.
GMenu* model_of(const std::vector<Item>& items) {
  GMenu* model = g_menu_new();
  GMenu* section = g_menu_new();
  const auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
      g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
    }
    g_object_unref(section);
  };
  for (const Item& item : items) {
    if (item.kind == Item::Kind::Separator) {
      close_section();
      section = g_menu_new();
    } else if (item.kind == Item::Kind::Submenu) {
      GMenu* submenu = model_of(item.items);
      g_menu_append_submenu(section, label_of(item.text).c_str(), G_MENU_MODEL(submenu));
      g_object_unref(submenu);
    } else {
      GMenuItem* entry = g_menu_item_new(label_of(item.text).c_str(), nullptr);
      // A disabled item names the action that is always off.
      const std::string action = std::string(kGroup) + (item.enabled ? ".choose" : ".off");
      g_menu_item_set_action_and_target_value(entry, action.c_str(),
                                              g_variant_new_string(item.id.c_str()));
      if (const std::string accel = accel_of(item.accelerator); !accel.empty()) {
        g_menu_item_set_attribute(entry, "accel", "s", accel.c_str());
      }
      g_menu_append_item(section, entry);
      g_object_unref(entry);
    }
  }
  close_section();
  return model;
}

void chosen(GSimpleAction*, GVariant* parameter, gpointer data) {
  const auto& menu = *static_cast<std::shared_ptr<const Menu>*>(data);
  if (!menu->handler) return;
  std::string message;
  support::json::append_string(message, g_variant_get_string(parameter, nullptr));
  menu->handler->send(std::move(message));
}

void free_menu(gpointer data) {
  delete static_cast<std::shared_ptr<const Menu>*>(data);
}

// The actions of one menu: "choose" hands the item's id on, "off" is never enabled.
GSimpleActionGroup* actions_of(std::shared_ptr<const Menu> menu) {
  GSimpleActionGroup* group = g_simple_action_group_new();
  GSimpleAction* choose = g_simple_action_new("choose", G_VARIANT_TYPE_STRING);
  g_signal_connect_data(
      choose, "activate", G_CALLBACK(chosen), new std::shared_ptr<const Menu>(std::move(menu)),
      [](gpointer data, GClosure*) { free_menu(data); }, GConnectFlags(0));
  GSimpleAction* off = g_simple_action_new("off", G_VARIANT_TYPE_STRING);
  g_simple_action_set_enabled(off, FALSE);
  g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(choose));
  g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(off));
  g_object_unref(choose);
  g_object_unref(off);
  return group;
}

// Gives `widget` and every widget under it `direction`: the toolkit's widgets take no
// direction from their parents, and a submenu is a window of its own under its item.
void set_direction(GtkWidget* widget, gpointer direction) {
  gtk_widget_set_direction(widget, static_cast<GtkTextDirection>(GPOINTER_TO_INT(direction)));
  if (GTK_IS_MENU_ITEM(widget)) {
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
      set_direction(submenu, direction);
    }
  }
  if (GTK_IS_CONTAINER(widget))
    gtk_container_foreach(GTK_CONTAINER(widget), set_direction, direction);
}

void choose_in(GActionGroup* actions, const std::string& id) {
  g_action_group_activate_action(actions, "choose", g_variant_new_string(id.c_str()));
}

}  // namespace

bool MenuBars::show(std::string_view label, std::shared_ptr<const Menu> menu) {
  GtkWindow* window = views_.window(label);
  if (!window) return false;
  GSimpleActionGroup* actions = actions_of(menu);
  gtk_widget_insert_action_group(GTK_WIDGET(window), kGroup, G_ACTION_GROUP(actions));
  if (const auto waiting = waiting_.find(label); waiting != waiting_.end()) {
    choose_in(G_ACTION_GROUP(actions), waiting->second);
    waiting_.erase(waiting);
  }
  g_object_unref(actions);
  GMenu* model = model_of(menu->items);
  GtkWidget* bar = gtk_menu_bar_new_from_model(G_MENU_MODEL(model));
  g_object_unref(model);
  set_direction(bar, GINT_TO_POINTER(menu->right_to_left ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR));
  views_.set_menu_bar(label, bar);
  // The menus follow the interface language, and so do the toolkit's dialogs opened after.
  use_interface_language(menu->language, menu->right_to_left);
  return true;
}

void MenuBars::choose(std::string_view label, std::string id) {
  GtkWindow* window = views_.window(label);
  if (!window) return;
  if (GActionGroup* actions = gtk_widget_get_action_group(GTK_WIDGET(window), kGroup)) {
    choose_in(actions, id);
  } else {
    waiting_.insert_or_assign(std::string(label), std::move(id));
  }
}

}  // namespace kimbet::desktop
