#pragma once
// The one ordered schema of the database file: every module that owns rows contributes the
// steps of its own tables (`<module>::store::tables()`), and this list puts them in the
// order `Database::open` runs them, closed by the file's user_version. It lives in a module
// of its own, above every module with rows and below the engine, because the database
// module must not stand on the modules that store rows through it, while the engine and
// the tests of each storage module need the same, whole list.

#include <span>

#include "database/schema.h"

namespace kimbet::schema {

// Every step: the tables of settings, the recent list, documents (recovery journal and
// authorship), the file index, window sessions, the AI rows, the version history and
// publishing, in that order, then "PRAGMA user_version=3" (written, never read).
std::span<const database::Step> all();

}  // namespace kimbet::schema
