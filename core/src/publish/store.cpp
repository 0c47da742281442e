#include "publish/store.h"

namespace kimbet::publish::store {
namespace {

// The column `folder` is deliberately absent from the CREATE statement, so a new file and an
// old one go through the same migration.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS publish_recent(path TEXT PRIMARY KEY, preset TEXT NOT NULL, theme "
     "TEXT, image_strategy TEXT NOT NULL, at INTEGER NOT NULL);"},
    {"ALTER TABLE publish_recent ADD COLUMN folder TEXT;",
     "SELECT count(*) FROM pragma_table_info('publish_recent') WHERE name='folder'"},
};

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

}  // namespace kimbet::publish::store
