#pragma once
// Taking over the data of earlier versions, which used another data folder, another
// database name and theme ids that have since been retired.

#include <filesystem>
#include <string>

namespace kimbet::legacy {

// Run once at start, before the database opens. When `data` is missing and a folder
// "app.plenk.markdown" sits beside it, that folder becomes `data`; then, when `data` holds
// no "kimbet.sqlite3", "plenk.sqlite3" and its "-wal" and "-shm" files are renamed to the
// new names. Only renames; failures are ignored and a failed rename stops the database
// renames, so that a write-ahead file never parts from its database.
void adopt(const std::filesystem::path& data);

// Replaces a retired theme id by its successor ("github" -> "sky", "plenk" -> "kimbet"),
// compared exactly; other ids stay.
void theme(std::string& id);

}  // namespace kimbet::legacy
