#include "platform/capture/measure.h"

#include <cstdint>
#include <limits>

#include "json/reader.h"

namespace kimbet::platform::capture {
namespace {

// The refusal of a value that is not `expected`: a whole number out of its range is of the
// wrong value, anything else of the wrong type.
error::Error refused(const json::Value& value, std::string_view expected) {
  const std::string why = value.is_integer() ? "invalid value: " : "invalid type: ";
  return json::error_at(why + json::describe(value) + ", expected " + std::string(expected),
                        value.end());
}

// The 32-bit whole number under `key` of an object, which must have it.
Result<std::uint32_t> whole(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  if (!value) return json::error_at("missing field `" + std::string(key) + "`", object.end());
  if (value->type() == json::Value::Type::Unsigned &&
      value->unsigned_number() <= std::numeric_limits<std::uint32_t>::max())
    return static_cast<std::uint32_t>(value->unsigned_number());
  return refused(*value, "u32");
}

Result<Block> block(const json::Value& value) {
  if (!value.is_object()) return refused(value, "struct Block");
  Block block;
  block.top = KIMBET_TRY(whole(value, "top"));
  block.bottom = KIMBET_TRY(whole(value, "bottom"));
  if (const json::Value* level = value.find("level")) {
    if (level->type() != json::Value::Type::Unsigned || level->unsigned_number() > 255)
      return refused(*level, "u8");
    block.level = static_cast<std::uint8_t>(level->unsigned_number());
  }
  return block;
}

}  // namespace

Result<Shot> read_measure(std::string_view measure, std::string png) {
  const json::Value answer = KIMBET_TRY(json::parse(measure));
  if (!answer.is_object()) return refused(answer, "struct Measure");
  Shot shot;
  shot.png = std::move(png);
  shot.width = KIMBET_TRY(whole(answer, "width"));
  shot.height = KIMBET_TRY(whole(answer, "height"));
  if (const json::Value* blocks = answer.find("blocks")) {
    if (!blocks->is_array()) return refused(*blocks, "a sequence");
    for (const json::Value& item : blocks->items()) shot.blocks.push_back(KIMBET_TRY(block(item)));
  }
  return shot;
}

}  // namespace kimbet::platform::capture
