/*
 * Carries the path keys of a table over to a moved file or folder. The keys are all read before
 * the first update runs, and paths elsewhere cost no statement.
 */
#include "database/paths.h"

#include <string>
#include <vector>

#include "filesystem/paths.h"

namespace kimbet::database {

std::optional<std::filesystem::path> relocated(const std::filesystem::path& stored,
                                               const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
  if (!filesystem::within(stored, from)) return std::nullopt;
  auto rest = stored.begin();
  for (auto part = from.begin(); part != from.end(); ++part) {
    // Iterating "/a/b/" yields a last, empty component that the stored "/a/b/c" lacks; stepping
    // over it too would lose "c".
    if (part->empty() && std::next(part) == from.end()) break;  // a trailing separator
    ++rest;
  }
  std::filesystem::path moved = to;
  for (; rest != stored.end(); ++rest) {
    // A trailing separator of the stored path is an empty component, and appending it would end
    // the new path in a separator.
    if (!rest->empty()) moved /= *rest;
  }
  return moved;
}

Result<std::size_t> rekey_paths(Connection& connection, std::string_view select,
                                std::string_view update, const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  std::vector<std::string> stored;
  {
    auto statement = KIMBET_TRY(connection.prepare(select));
    while (KIMBET_TRY(statement.step())) stored.push_back(KIMBET_TRY(statement.text(0)));
  }
  std::size_t moved = 0;
  for (const std::string& text : stored) {
    const auto target = relocated(text, from, to);
    if (!target) continue;
    KIMBET_TRY(connection.run(update, text, *target));
    ++moved;
  }
  return moved;
}

}  // namespace kimbet::database
