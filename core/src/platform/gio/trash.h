#pragma once
// platform::gio::Trash: the freedesktop Trash of the user, written directly and moved into
// through the item's folder descriptor, never its path. An item on the file system of
// XDG_DATA_HOME's Trash goes there; any other to the Trash of its own file system's top
// folder ("$top/.Trash/$uid" where an administrator made "$top/.Trash" a sticky folder,
// else "$top/.Trash-$uid"), whose records hold paths relative to that top folder.

#include "error/result.h"
#include "platform/trash.h"

namespace kimbet::platform::gio {

class Trash final : public platform::Trash {
 public:
  // Reserves the item's name in the Trash by making its record first ("a.md", then "a.2.md",
  // "a.3.md", …, the first name free in both the record and the file folders), then moves
  // the item under that name; a failed move takes the record back. Fails as the seam says,
  // also when `name` is not one name in its folder, when the Trash's folders cannot be made
  // or are links, or when the top folder's own Trash folder is not the user's.
  Status trash(const TrashItem& item) override;
};

}  // namespace kimbet::platform::gio
