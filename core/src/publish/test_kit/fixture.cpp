/*
 * Supplies the kit's two inputs without reading a file at run time: the text comes from JSON
 * linked into the program, and the picture is computed pixel by pixel.
 */
#include "publish/test_kit/fixture.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "png/png.h"

extern "C" const char kimbet_paste_test[];
extern "C" const unsigned long kimbet_paste_test_size;

namespace kimbet::publish::test_kit {

// The JSON is parsed on the first call and its text kept in a static, so the returned view stays
// valid while the program runs.
std::string_view fixture_text() {
  // The page computes the code and formulas it draws for the kit from the same text.
  static const std::string text =
      nlohmann::json::parse(std::string_view(kimbet_paste_test, kimbet_paste_test_size))
          .at("text")
          .get<std::string>();
  return text;
}

Result<std::string> fixture_picture() {
  constexpr std::uint32_t kSide = 128;
  platform::Picture picture{kSide, kSide, std::string(std::size_t{kSide} * kSide * 4, '\0')};
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      // The line is three pixels wide: the pixel where x equals y and its left and right
      // neighbours.
      const bool diagonal = x == y || x + 1 == y || x == y + 1;
      char* pixel = picture.rgba.data() + (std::size_t{y} * kSide + x) * 4;
      pixel[0] = static_cast<char>(diagonal ? 32 : x * 2);
      pixel[1] = static_cast<char>(diagonal ? 32 : y * 2);
      // Blue stays between 255 - 127 - 63 = 65 and 255, so the unsigned subtraction cannot wrap;
      // red and green reach at most 254.
      pixel[2] = static_cast<char>(diagonal ? 32 : 255 - x - y / 2);
      pixel[3] = static_cast<char>(255);
    }
  }
  return png::encode(picture);
}

}  // namespace kimbet::publish::test_kit
