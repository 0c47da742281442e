#pragma once
// themes::Theme: one user theme as the front end receives it.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/messages.h"

namespace kimbet::themes {

struct Fonts {
  std::string interface;  // each empty when not given or refused
  std::string writing;
  std::string code;

  bool operator==(const Fonts&) const = default;
};

struct Theme {
  std::string id;    // the folder's name
  std::string name;  // the manifest's name, trimmed and cut to 60 characters; else the id
  bool dark = false;
  std::map<std::string, std::string> tokens;  // name without "--" to colour, trimmed
  Fonts fonts;
  // (family, "data:font/woff2;base64,...") in the order of the fonts folder's listing.
  std::vector<std::pair<std::string, std::string>> faces;
  std::string css;                           // the cleaned style sheet
  std::optional<messages::Message> problem;  // what was refused or did not read

  bool operator==(const Theme&) const = default;
};

}  // namespace kimbet::themes
