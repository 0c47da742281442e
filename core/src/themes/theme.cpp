/*
 * Turns a theme into the JSON object handed to the front end: a face becomes a two-element array
 * of family and source, and an absent problem becomes null.
 */
#include "themes/theme.h"

namespace kimbet::themes {

nlohmann::json Theme::to_value() const {
  nlohmann::json faces_value = nlohmann::json::array();
  for (const auto& [family, source] : faces)
    faces_value.push_back(nlohmann::json::array({family, source}));
  return {
      {"id", id},
      {"name", name},
      {"dark", dark},
      {"tokens", tokens},
      {"fonts", {{"interface", fonts.interface}, {"writing", fonts.writing}, {"code", fonts.code}}},
      {"faces", std::move(faces_value)},
      {"css", css},
      {"problem", problem ? problem->serialize() : nlohmann::json(nullptr)},
  };
}

}  // namespace kimbet::themes
