// Opening the database: folders, schema, migrations, connection settings, the lock.

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "config/store.h"
#include "fixture.h"

namespace kimbet::database {
namespace {

using Opening = testing::DataFolder;

// A second, raw connection to the same file, as another process would have.
class Raw {
 public:
  explicit Raw(const std::filesystem::path& file) {
    // sqlite3_open creates a file that does not exist yet, which the migration tests use to build
    // their old databases. The folder has to exist already.
    EXPECT_EQ(sqlite3_open(file.c_str(), &handle_), SQLITE_OK);
  }
  // sqlite3_close refuses while a statement is still open, so column() finalizes its statement
  // before it returns.
  ~Raw() { sqlite3_close(handle_); }
  void exec(const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec runs several statements in one text and stops at the first failure. The message
    // is allocated by SQLite and must be given back with sqlite3_free, which accepts null when
    // there was no error.
    EXPECT_EQ(sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << " in " << sql;
    sqlite3_free(message);
  }
  // The first column of every row, as text.
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // If preparing failed, the statement is null: stepping it gives an error code instead of a
    // row, so the loop ends at once, and finalizing null does nothing.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      // The text belongs to SQLite and is only valid until the next step, so it is copied here.
      // SQL NULL becomes the word "NULL", because a std::string cannot be built from a null
      // pointer.
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(statement);
    return out;
  }
  std::string one(const std::string& sql) {
    auto rows = column(sql);
    // No row and a row with an empty text both give "", so queries that must tell them apart need
    // column().
    return rows.empty() ? "" : rows.front();
  }

 private:
  sqlite3* handle_ = nullptr;
};

using Columns = std::vector<std::string>;

Columns columns(Raw& raw, const std::string& table) {
  // The names come in the order of the table's columns, so comparisons also check where an added
  // column ended up. A table that does not exist gives an empty list.
  return raw.column("SELECT name FROM pragma_table_info('" + table + "')");
}

TEST_F(Opening, OpenCreatesFoldersTablesIndexesAndVersion) {
  {
    // The inner scope closes the database before the file is examined through the raw connection.
    auto database = open();
    EXPECT_EQ(database.recovery_folder(), data / "recovery");
    EXPECT_EQ(database.conflict_log().path(), data / "conflicts.log");
    EXPECT_FALSE(*config::store::has_settings(database));
  }
  EXPECT_TRUE(std::filesystem::is_directory(data / "recovery"));
  Raw raw(data / "kimbet.sqlite3");
  // SQLite creates sqlite_sequence by itself for the AUTOINCREMENT key of history_versions, so it
  // is left out.
  EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type='table' AND "
                       "name<>'sqlite_sequence' ORDER BY name"),
            (Columns{"ai_catalog", "ai_settings", "authorship", "edits", "files", "history_blobs",
                     "history_versions", "publish_recent", "recent", "recovery", "settings",
                     "window_sessions"}));
  // Indexes that SQLite makes for primary keys have no SQL text, so this condition leaves only
  // those created by a statement.
  EXPECT_EQ(
      raw.column(
          "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name"),
      (Columns{"history_versions_hash", "history_versions_path_at", "history_versions_path_id"}));
  EXPECT_EQ(raw.one("PRAGMA user_version"), "3");
  // The WAL mode is recorded in the file itself, which is why another connection can see it.
  EXPECT_EQ(raw.one("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(columns(raw, "edits"), (Columns{"id", "revision", "changes", "at"}));
  EXPECT_EQ(columns(raw, "recovery"),
            (Columns{"id", "metadata", "authorship", "new_copy", "saved_base"}));
  EXPECT_EQ(columns(raw, "publish_recent"),
            (Columns{"path", "preset", "theme", "image_strategy", "at", "folder"}));
}

// Files written by earlier releases: user_version 0 lacked all three added columns, later
// ones lacked fewer. Rows survive and only the missing columns are added.
TEST_F(Opening, OpenMigratesEveryOlderFile) {
  // Each flag says whether a file of that version already has the column: edits.at from version 1,
  // recovery.authorship from 2, publish_recent.folder from 3.
  struct Older {
    int version;
    bool edits_at, recovery_authorship, publish_folder;
  };
  for (const Older older : {Older{0, false, false, false}, Older{1, true, false, false},
                            Older{2, true, true, false}, Older{3, true, true, true}}) {
    SCOPED_TRACE(older.version);
    // Each version starts from an empty folder, or it would find the database already migrated by
    // the one before.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    {
      Raw raw(data / "kimbet.sqlite3");
      // new_copy and saved_base are missing at every version, even 3. Opening must therefore add
      // them although the version number is already the current one, so the number alone cannot
      // decide which columns are needed.
      raw.exec("CREATE TABLE recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL" +
               std::string(older.recovery_authorship ? ", authorship TEXT" : "") + ")");
      raw.exec(
          "CREATE TABLE edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE, revision "
          "INTEGER NOT NULL, "
          "changes TEXT NOT NULL" +
          std::string(older.edits_at ? ", at INTEGER" : "") + ", PRIMARY KEY(id,revision))");
      raw.exec(
          "CREATE TABLE publish_recent(path TEXT PRIMARY KEY, preset TEXT NOT NULL, theme TEXT, "
          "image_strategy TEXT NOT NULL, at INTEGER NOT NULL" +
          std::string(older.publish_folder ? ", folder TEXT" : "") + ")");
      // The recovery row goes in first because the edits row refers to it. None of the optional
      // columns is given a value, so they are NULL whether they existed before or are added by the
      // migration.
      raw.exec("INSERT INTO recovery(id,metadata) VALUES('doc','{}')");
      raw.exec("INSERT INTO edits(id,revision,changes) VALUES('doc',1,'[]')");
      raw.exec(
          "INSERT INTO publish_recent(path,preset,image_strategy,at) "
          "VALUES('/p','wechat','inline',5)");
      raw.exec("PRAGMA user_version=" + std::to_string(older.version));
    }
    // The second round opens the file that the first has just migrated, and must find nothing to
    // add and change no row.
    for (int round = 0; round < 2; ++round) {
      { auto database = open(); }
      Raw raw(data / "kimbet.sqlite3");
      EXPECT_EQ(columns(raw, "edits"), (Columns{"id", "revision", "changes", "at"}));
      EXPECT_EQ(columns(raw, "recovery"),
                (Columns{"id", "metadata", "authorship", "new_copy", "saved_base"}));
      EXPECT_EQ(columns(raw, "publish_recent"),
                (Columns{"path", "preset", "theme", "image_strategy", "at", "folder"}));
      // In SQL, joining anything with NULL gives NULL, so coalesce turns the empty time into "-":
      // id "doc", revision 1, changes "[]" and no time make "doc1[]-".
      EXPECT_EQ(raw.one("SELECT id||revision||changes||coalesce(at,'-') FROM edits"), "doc1[]-");
      EXPECT_EQ(raw.one("SELECT coalesce(authorship,'-') FROM recovery"), "-");
      EXPECT_EQ(raw.one("SELECT path||coalesce(folder,'-') FROM publish_recent"), "/p-");
      EXPECT_EQ(raw.one("PRAGMA user_version"), "3");
    }
  }
}

// Every table, index and column of a file, for comparing two files.
std::vector<std::string> layout(Raw& raw) {
  std::vector<std::string> out;
  // Names starting with sqlite_ are SQLite's own. Sorting by name makes the result independent of
  // the order in which tables and indexes were created, while the columns of a table keep their
  // order.
  for (const std::string& name :
       raw.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")) {
    out.push_back(name);
    // "notnull" is quoted because it is also an SQL keyword. The last part is the column's place
    // in the primary key, counted from 1, or 0 outside it, so a changed key shows up as well.
    for (const std::string& column :
         raw.column("SELECT name||' '||type||' '||\"notnull\"||' '||coalesce(dflt_value,'-')||' "
                    "'||pk FROM pragma_table_info('" +
                    name + "')")) {
      out.push_back("  " + column);
    }
  }
  return out;
}

// A whole file of each earlier release, with a row in every table, opens to exactly the
// layout of a new file, its rows kept: the tables that the modules contribute, and the
// columns added later, are put together in the same order whatever the starting version.
TEST_F(Opening, EveryOlderWholeFileOpensToTheLayoutOfANewOne) {
  {
    // The reference file has its own folder beside `data`, because `data` is deleted before every
    // version.
    auto fresh = Database::open(root / "fresh", schema::all());
    ASSERT_TRUE(fresh.ok());
  }
  Raw fresh(root / "fresh" / "kimbet.sqlite3");
  const auto wanted = layout(fresh);
  // Guards the comparisons below, which would mean nothing if the reference were empty.
  ASSERT_FALSE(wanted.empty());

  // Only the tables that are the same at every version are listed here. The three whose columns
  // depend on the version are created inside the loop.
  const std::vector<std::string> tables = {
      "CREATE TABLE settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL)",
      "CREATE TABLE recent(path TEXT PRIMARY KEY, kind TEXT NOT NULL, opened INTEGER NOT NULL)",
      "CREATE TABLE files(workspace TEXT NOT NULL, path TEXT NOT NULL, bytes INTEGER NOT NULL, "
      "PRIMARY KEY(workspace,path))",
      "CREATE TABLE window_sessions(id TEXT PRIMARY KEY, value TEXT NOT NULL)",
      "CREATE TABLE ai_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL)",
      "CREATE TABLE ai_catalog(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT, checked INTEGER NOT "
      "NULL DEFAULT 0)",
      "CREATE TABLE authorship(path TEXT PRIMARY KEY, digest TEXT NOT NULL, ranges TEXT NOT NULL)",
      "CREATE TABLE history_blobs(hash TEXT PRIMARY KEY, data BLOB NOT NULL, size INTEGER NOT "
      "NULL)",
      "CREATE TABLE history_versions(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, at "
      "INTEGER NOT NULL, "
      "first_at INTEGER NOT NULL, cause TEXT NOT NULL, name TEXT, hash TEXT NOT NULL REFERENCES "
      "history_blobs(hash), "
      "chars INTEGER NOT NULL, added INTEGER NOT NULL, removed INTEGER NOT NULL, authorship TEXT, "
      "sealed INTEGER NOT NULL DEFAULT 0)",
      "CREATE INDEX history_versions_path_at ON history_versions(path, at)",
      "CREATE INDEX history_versions_path_id ON history_versions(path, id)",
      "CREATE INDEX history_versions_hash ON history_versions(hash)",
  };
  // One row for each table, which the counts at the end rely on. Referenced rows come before those
  // that refer to them: history_blobs before history_versions, recovery before edits.
  const std::vector<std::string> rows = {
      "INSERT INTO settings VALUES(1,'{}')",
      "INSERT INTO recent VALUES('/a.md','file',1)",
      "INSERT INTO files VALUES('/w','/w/a.md',3)",
      "INSERT INTO window_sessions VALUES('main','{}')",
      "INSERT INTO ai_settings VALUES(1,'{}')",
      "INSERT INTO ai_catalog VALUES(1,'{}',5)",
      "INSERT INTO authorship VALUES('/a.md','d','[]')",
      "INSERT INTO history_blobs VALUES('h',x'00',1)",
      "INSERT INTO history_versions(path,at,first_at,cause,hash,chars,added,removed) "
      "VALUES('/a.md',1,1,'edit','h',1,1,0)",
      "INSERT INTO recovery(id,metadata) VALUES('doc','{}')",
      "INSERT INTO edits(id,revision,changes) VALUES('doc',1,'[]')",
      "INSERT INTO publish_recent(path,preset,image_strategy,at) VALUES('/p','wechat','inline',5)",
  };
  for (int version = 0; version <= 3; ++version) {
    SCOPED_TRACE(version);
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    {
      Raw raw(data / "kimbet.sqlite3");
      for (const std::string& table : tables) raw.exec(table);
      // At version 1, for example, edits already has `at`, but recovery has no authorship and
      // publish_recent no folder.
      raw.exec("CREATE TABLE recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL" +
               std::string(version >= 2 ? ", authorship TEXT" : "") + ")");
      raw.exec(
          "CREATE TABLE edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE, revision "
          "INTEGER NOT NULL, "
          "changes TEXT NOT NULL" +
          std::string(version >= 1 ? ", at INTEGER" : "") + ", PRIMARY KEY(id,revision))");
      raw.exec(
          "CREATE TABLE publish_recent(path TEXT PRIMARY KEY, preset TEXT NOT NULL, theme TEXT, "
          "image_strategy TEXT NOT NULL, at INTEGER NOT NULL" +
          std::string(version >= 3 ? ", folder TEXT" : "") + ")");
      for (const std::string& row : rows) raw.exec(row);
      raw.exec("PRAGMA user_version=" + std::to_string(version));
    }
    { auto database = open(); }
    Raw raw(data / "kimbet.sqlite3");
    // Compares column order too, so a column added later must stand where a new file has it.
    EXPECT_EQ(layout(raw), wanted);
    EXPECT_EQ(raw.one("PRAGMA user_version"), "3");
    for (const char* table : {"settings", "recent", "files", "window_sessions", "ai_settings",
                              "ai_catalog", "authorship", "history_blobs", "history_versions",
                              "recovery", "edits", "publish_recent"}) {
      EXPECT_EQ(raw.one(std::string("SELECT count(*) FROM ") + table), "1") << table;
    }
  }
}

TEST_F(Opening, CommittedRowsAreSeenByASecondConnection) {
  auto database = open();
  ASSERT_TRUE(exec(database, "INSERT INTO recent VALUES('/a.md','file',1)"));
  // The database is still open here, so the row is visible because it was committed, not because
  // closing wrote it out.
  Raw raw(data / "kimbet.sqlite3");
  EXPECT_EQ(raw.one("SELECT path FROM recent"), "/a.md");
  // The synchronous setting belongs to a connection and is not stored in the file, so the raw
  // connection could not tell; the database's own connection has to be asked.
  EXPECT_EQ(database
                .with([](Connection& connection) -> Result<std::int64_t> {
                  auto statement = KIMBET_TRY(connection.prepare("PRAGMA synchronous"));
                  KIMBET_TRY(statement.step());
                  return statement.integer(0);
                })
                .value(),
            2);  // FULL
}

TEST_F(Opening, TheWriteAheadLogStaysAtItsSizeBetweenRuns) {
  // SQLite normally deletes this file when the last connection closes. The test expects it to
  // stay, so that a later run can reuse its space.
  const auto log = data / "kimbet.sqlite3-wal";
  std::uintmax_t grown = 0;
  {
    auto database = open();
    // Each insert is its own commit, and each commit appends to the log.
    for (int row = 0; row < 20; ++row)
      ASSERT_TRUE(
          exec(database, "INSERT INTO recent VALUES('/a" + std::to_string(row) + ".md','file',1)"));
    grown = std::filesystem::file_size(log);
  }
  // Closed, the log is still there to be reused, and every row is kept.
  ASSERT_TRUE(std::filesystem::exists(log));
  EXPECT_EQ(std::filesystem::file_size(log), grown);
  auto reopened = open();
  ASSERT_TRUE(exec(reopened, "INSERT INTO recent VALUES('/b.md','file',1)"));
  EXPECT_EQ(std::filesystem::file_size(log), grown);  // overwritten in place
  // The count is cast because reading an integer column as text is refused. The 20 rows of the
  // first run and the one added after reopening make 21.
  EXPECT_EQ(column(reopened, "SELECT CAST(count(*) AS TEXT) FROM recent").value(),
            std::vector<std::string>{"21"});
}

TEST_F(Opening, DataFolderThatIsAFileFailsWithIo) {
  // A plain file where the folder should be, so the folders inside it cannot be created.
  std::ofstream(data) << "x";
  auto opened = Database::open(data, schema::all());
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().is(error::Kind::Io)) << opened.error().debug();
}

TEST_F(Opening, CorruptFileFailsWithDatabase) {
  std::filesystem::create_directories(data);
  // The content lacks the header every SQLite file begins with. The text expected below is
  // SQLite's own message for that.
  std::ofstream(data / "kimbet.sqlite3") << std::string(4096, 'x');
  auto opened = Database::open(data, schema::all());
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().is(error::Kind::Database));
  EXPECT_EQ(opened.error().text(), "file is not a database");
}

TEST_F(Opening, ConstraintsHold) {
  auto database = open();
  // The delete has to run on the database's own connection: SQLite enforces foreign keys per
  // connection, so the cascade proves that opening switched them on.
  ASSERT_TRUE(exec(database,
                   "INSERT INTO recovery(id,metadata) VALUES('d','{}');"
                   "INSERT INTO edits(id,revision,changes) VALUES('d',1,'[]'),('d',2,'[]');"
                   "DELETE FROM recovery WHERE id='d'"));
  Raw raw(data / "kimbet.sqlite3");
  EXPECT_EQ(raw.one("SELECT count(*) FROM edits"), "0");  // cascade

  // No blob has the hash "nohash", so the version would refer to nothing.
  auto orphan =
      exec(database,
           "INSERT INTO history_versions(path,at,first_at,cause,hash,chars,added,removed) "
           "VALUES('/a',1,1,'edit','nohash',0,0,0)");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error(), error::Error::database("FOREIGN KEY constraint failed"));

  // These tables hold a single row: their CHECK allows only id 1, so a second row with id 2 is
  // refused.
  for (const char* table : {"settings", "ai_settings", "ai_catalog"}) {
    auto second = exec(database, std::string("INSERT INTO ") + table + "(id,value) VALUES(2,'{}')");
    ASSERT_FALSE(second) << table;
    EXPECT_TRUE(second.error().is(error::Kind::Database));
    EXPECT_NE(second.error().text().find("CHECK constraint failed"), std::string::npos)
        << second.error().text();
  }
}

TEST_F(Opening, StatementRefusesWhatItCannotBindOrRead) {
  auto database = open();
  auto oversized = database.with([](Connection& connection) -> Status {
    auto statement = KIMBET_TRY(connection.prepare("INSERT INTO recent VALUES(?1,'file',?2)"));
    // Chained binds leave no place to check for an error, so a value that cannot be bound has to
    // be reported by run(). SQLite integers are signed and end at 9223372036854775807, about half
    // of this value.
    statement.bind(1, "/a").bind(2, std::numeric_limits<std::uint64_t>::max());
    return statement.run();
  });
  ASSERT_FALSE(oversized);
  EXPECT_TRUE(oversized.error().is(error::Kind::Database));

  auto empty = database.with([](Connection& connection) -> Result<std::string> {
    // A default string_view has a null data pointer, which SQLite would bind as NULL if it were
    // passed on as it is.
    auto statement = KIMBET_TRY(connection.prepare("SELECT ?1", std::string_view()));
    KIMBET_TRY(statement.step());
    return statement.text(0);  // the empty text, not NULL
  });
  EXPECT_EQ(empty.value(), "");

  auto mistyped = database.with([](Connection& connection) -> Result<std::string> {
    // SQLite itself would convert the number to "5", but text() refuses a column of another type.
    // The "name 5" in the message is the column's name, which SQLite takes from the expression.
    auto statement = KIMBET_TRY(connection.prepare("SELECT 5"));
    KIMBET_TRY(statement.step());
    return statement.text(0);
  });
  ASSERT_FALSE(mistyped);
  EXPECT_EQ(mistyped.error(),
            error::Error::database("invalid column type Integer at index 0, name 5"));
}

TEST_F(Opening, TransactionRollsBackOnFailure) {
  auto database = open();
  auto failed = database.with([](Connection& connection) {
    return connection.transaction([&]() -> Status {
      // This insert succeeds by itself. It has to disappear along with the failing one after it,
      // which leaves the table empty.
      KIMBET_TRY(connection.execute("INSERT INTO recent VALUES('/a','file',1)"));
      return connection.execute("INSERT INTO recent VALUES('/a','file',1)");  // duplicate key
    });
  });
  ASSERT_FALSE(failed);
  Raw raw(data / "kimbet.sqlite3");
  EXPECT_EQ(raw.one("SELECT count(*) FROM recent"), "0");
  // A transaction left open would swallow the writes of later callers and make the next
  // transaction fail to start.
  EXPECT_FALSE(database.with([](Connection& connection) { return connection.in_transaction(); }));
}

// Each caller's statements run together: two threads opening explicit transactions
// would meet "cannot start a transaction within a transaction" without the lock.
TEST_F(Opening, CallsFromTwoThreadsDoNotInterleave) {
  auto database = open();
  auto work = [&](int thread) {
    for (int i = 0; i < 200; ++i) {
      // with() has to keep the connection for the whole transaction, not just for one statement.
      // The thread number is part of the key, so the two threads never write the same row and a
      // failure can only come from interleaving.
      auto done = database.with([&](Connection& connection) {
        return connection.transaction([&]() -> Status {
          auto statement = KIMBET_TRY(connection.prepare("INSERT INTO files VALUES(?1,?2,?3)"));
          statement.bind(1, std::to_string(thread)).bind(2, std::to_string(i)).bind(3, i);
          return statement.run();
        });
      });
      EXPECT_TRUE(done) << done.error().debug();
    }
  };
  std::thread first(work, 1), second(work, 2);
  // Both threads use the local database by reference, so they must have ended before it is counted
  // or destroyed. Two times 200 rows make 400.
  first.join();
  second.join();
  Raw raw(data / "kimbet.sqlite3");
  EXPECT_EQ(raw.one("SELECT count(*) FROM files"), "400");
}

}  // namespace
}  // namespace kimbet::database
