#pragma once
// Renaming without replacing what stands at the new name.

#include <string>
#include <system_error>

namespace kimbet::support {

// Renames `from` in the folder `from_folder` (a descriptor) to `to` in `to_folder` unless
// something (a link included) is there: then fails with EEXIST and both stay as they were.
// Where the file system cannot refuse in the rename itself, it looks first and then renames
// plainly, which leaves the moment between the two open. Other failures carry the system's
// error.
std::error_code rename_apart(int from_folder, const std::string& from, int to_folder,
                             const std::string& to);

}  // namespace kimbet::support
