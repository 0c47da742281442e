#include "desktop/language.h"

#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

// The C library's count of message catalogue changes: its translations found earlier are
// looked up again only when it moves, which is how a program changes language at run time.
extern "C" int _nl_msg_cat_cntr;

namespace kimbet::desktop {
namespace {

// The desktop's own value, for an empty tag.
std::string& desktop_value() {
  static std::string value;
  return value;
}

// "pt-BR" as the message catalogues name it ("pt_BR"), with the bare language after it
// for catalogues that have only that ("pt_BR:pt").
std::string catalogue_names(std::string_view tag) {
  std::string name(tag);
  for (char& c : name)
    if (c == '-') c = '_';
  const auto cut = name.find('_');
  return cut == std::string::npos ? name : name + ":" + name.substr(0, cut);
}

}  // namespace

void keep_language_variable() {
  const char* given = std::getenv("LANGUAGE");
  desktop_value() = given ? given : "";
  setenv("LANGUAGE", desktop_value().c_str(), 1);
}

void use_interface_language(std::string_view language, bool right_to_left) {
  const std::string value = language.empty() ? desktop_value() : catalogue_names(language);
  if (const char* now = std::getenv("LANGUAGE"); now && value == now) return;
  setenv("LANGUAGE", value.c_str(), 1);
  ++_nl_msg_cat_cntr;
  gtk_widget_set_default_direction(right_to_left ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
}

}  // namespace kimbet::desktop
