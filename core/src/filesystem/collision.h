#pragma once
// filesystem::Collision: the writer's answer when a move's destination folder already
// holds an item of the moved item's name.

#include <cstdint>

namespace kimbet::filesystem {

enum class Collision : std::uint8_t {
  KeepBoth,  // "keepBoth": the arriving item takes a free name
  Replace,   // "replace": the arriving item replaces the one of that name
};

}  // namespace kimbet::filesystem
