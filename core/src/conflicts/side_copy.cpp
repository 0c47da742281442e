/*
 * Builds a fresh name beside a given file and creates nothing on disk.
 */
#include "conflicts/side_copy.h"

#include <fmt/core.h>

#include "support/uuid.h"

namespace kimbet::conflicts {

Result<std::filesystem::path> side_copy(const std::filesystem::path& path, std::string_view tag) {
  if (!path.has_parent_path() || !path.has_filename())
    return messages::Message("backend.invalid").label("subject", "backend.path");
  const std::string name = path.filename().native();
  const std::size_t dot = name.rfind('.');
  // "notes.txt" splits into "notes" and "txt", and "a.tar.gz" into "a.tar" and "gz". ".env" and
  // "notes." stay whole as the stem and get "md".
  const bool extended = dot != std::string::npos && dot != 0 && dot + 1 < name.size();
  const std::string_view stem = extended ? std::string_view(name).substr(0, dot) : name;
  const std::string_view extension = extended ? std::string_view(name).substr(dot + 1) : "md";
  return path.parent_path() /
         fmt::format("{}.conflict-{}-{}.{}", stem, tag, support::uuid_v4(), extension);
}

}  // namespace kimbet::conflicts
