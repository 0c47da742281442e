#pragma once
// The floor of a first edit batch: the recovery journal's tables and pragmas through bare
// sqlite3, its statements prepared once, storing the rows a first batch stores.

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "bench_support.h"

namespace kimbet::bench {

// A recovery record of the size the core stores for an untitled Markdown document.
inline const std::string kBareMetadata =
    R"({"id":"0b6f0b9e-2d55-4c3a-9d0e-6a8f1c2b3d4e","name":"Untitled","bom":false,"eol":"LF","kind":"markdown","encoding":"UTF-8"})";

// A journal database at `file` (which must not exist yet): the floor of what a journal
// commit costs on this disk.
class BareJournal {
 public:
  explicit BareJournal(const std::filesystem::path& file) {
    check(sqlite3_open(file.c_str(), &handle_) == SQLITE_OK, "open");
    check(sqlite3_exec(
              handle_,
              "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"
              "CREATE TABLE recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL, authorship TEXT);"
              "CREATE TABLE edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE,"
              " revision INTEGER NOT NULL, changes TEXT NOT NULL, at INTEGER, PRIMARY "
              "KEY(id,revision));",
              nullptr, nullptr, nullptr) == SQLITE_OK,
          "schema");
    begin_ = prepare("BEGIN");
    commit_ = prepare("COMMIT");
    record_ = prepare("INSERT OR IGNORE INTO recovery(id,metadata) VALUES(?1,?2)");
    batch_ =
        prepare("INSERT OR IGNORE INTO edits(id,revision,changes,at) VALUES(?1,?2,?3,unixepoch())");
    clear_ = prepare("DELETE FROM recovery WHERE id=?1");
  }
  ~BareJournal() {
    for (sqlite3_stmt* statement : {begin_, commit_, record_, batch_, clear_})
      sqlite3_finalize(statement);
    sqlite3_close(handle_);
  }
  BareJournal(const BareJournal&) = delete;
  BareJournal& operator=(const BareJournal&) = delete;

  // The rows a first batch stores, the record and the batch, in one commit.
  void begin(const std::string& id, const std::string& metadata, const std::string& changes) {
    step(begin_);
    bind(record_, 1, id);
    bind(record_, 2, metadata);
    step(record_);
    bind(batch_, 1, id);
    sqlite3_bind_int64(batch_, 2, 1);
    bind(batch_, 3, changes);
    step(batch_);
    step(commit_);
  }
  // The record dropped with its batches, as a save drops them.
  void clear(const std::string& id) {
    bind(clear_, 1, id);
    step(clear_);
  }

 private:
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr) == SQLITE_OK, sql);
    return statement;
  }
  static void bind(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  static void step(sqlite3_stmt* statement) {
    check(sqlite3_step(statement) == SQLITE_DONE, sqlite3_sql(statement));
    sqlite3_reset(statement);
  }

  sqlite3* handle_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* record_ = nullptr;
  sqlite3_stmt* batch_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
};

}  // namespace kimbet::bench
