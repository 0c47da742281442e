#pragma once
// The smallest files each picture format is told by, written byte for byte.

#include <string>

namespace kimbet::assets::testing {

inline const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
inline const std::string kJpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
inline const std::string kGif = "GIF89a\x01\0\x01\0\0\0\0;";
inline const std::string kWebp("RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0", 20);

}  // namespace kimbet::assets::testing
