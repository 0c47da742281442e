#pragma once
// The namespace names of the package's parts, as the Office Open XML standard names them.

#include <string_view>

namespace kimbet::conversion::word {

inline constexpr std::string_view kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view kDrawingMainNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kPictureNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/picture";

}  // namespace kimbet::conversion::word
