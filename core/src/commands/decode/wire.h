#pragma once
// What the field tables of requests share beyond the record engine (json/record.h): the
// fields of the many kinds whose one field is the string "id", or the path "path".

#include "json/record.h"

namespace kimbet::commands::decode {

template <class K>
constexpr json::Field kIdOnly[] = {json::field<&K::id, json::String>("id")};
template <class K>
constexpr json::Field kPathOnly[] = {json::field<&K::path, json::Path>("path")};

}  // namespace kimbet::commands::decode
