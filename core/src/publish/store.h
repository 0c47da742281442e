#pragma once
// The rows of publishing: the recently published files and how each was published
// (`publish_recent`). Publishing itself has not landed; its table is kept in every file.

#include <span>

#include "database/schema.h"

namespace kimbet::publish::store {

// The `publish_recent` table, with its column added later.
std::span<const database::Step> tables();

}  // namespace kimbet::publish::store
