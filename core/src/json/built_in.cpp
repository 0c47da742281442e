/*
 * Parses JSON text with the reader and checks the shape of the tree step by step, ending the
 * program through support::fatal at the first mismatch, so callers work with plain values and no
 * Result. The references handed back point into the caller's tree and live no longer than it.
 */
#include "json/built_in.h"

#include <string>
#include <vector>

#include "support/fatal.h"

namespace kimbet::json {

Value built_in(std::string_view text, std::string_view ours) {
  auto parsed = parse(text);
  if (!parsed) support::fatal(ours, parsed.error().text());
  return std::move(parsed).value();
}

const Value& only_member(const Value& object, std::string_view key, std::string_view ours) {
  const Value* found = nullptr;
  // Walks every member instead of using Value::find, which would quietly take the last of two
  // equal keys.
  for (const auto& member : object.members()) {
    if (member.key != key) continue;
    if (found) support::fatal(ours, "duplicate field `" + std::string(key) + "`");
    found = &member.value;
  }
  if (!found) support::fatal(ours, "missing field `" + std::string(key) + "`");
  return *found;
}

const Value& object_of(const Value& value, std::string_view what, std::string_view ours) {
  if (!value.is_object()) support::fatal(ours, std::string(what) + " is " + describe(value));
  return value;
}

std::vector<std::string> strings_of(const Value& value, std::string_view what,
                                    std::string_view ours) {
  if (!value.is_array()) support::fatal(ours, std::string(what) + " is " + describe(value));
  std::vector<std::string> out;
  out.reserve(value.items().size());
  for (const auto& item : value.items()) {
    if (!item.is_string()) support::fatal(ours, std::string(what) + " holds " + describe(item));
    out.emplace_back(item.string());
  }
  return out;
}

}  // namespace kimbet::json
