/*
 * Wraps SQLite's C handles in two move-only owners: a Connection opens the file and prepares
 * Statements, which bind values, step through rows and read typed columns. Each wrapper closes or
 * finalizes its handle when destroyed. A binding failure is held in the statement and comes out at
 * the next step, so binds can be chained without checks in between. Other failures are answered at
 * once as Database errors, mostly with SQLite's own message for the connection.
 */
#include "database/connection.h"

#include <limits>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "support/utf8.h"

namespace kimbet::database {
namespace {

// SQLite keeps one message per connection, and later calls on it may overwrite it, so this must
// run right after the call that failed.
error::Error last_error(sqlite3* connection) {
  return error::Error::from_database_error(sqlite3_errmsg(connection));
}

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

// Statement ---------------------------------------------------------------------------

Statement::Statement(sqlite3* connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

// The source is left with null pointers, so its destructor finalizes nothing and the handle keeps
// one owner.
Statement::Statement(Statement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)),
      failure_(std::move(other.failure_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalized first, or its handle would leak when overwritten.
    sqlite3_finalize(statement_);
    connection_ = std::exchange(other.connection_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

// Keeps only the first failure, so the error answered names the parameter that went wrong first.
// Returns the statement either way, which lets binds be chained.
Statement& Statement::check_bind(int index, int code) {
  if (code != SQLITE_OK && !failure_) {
    failure_ = error::Error::from_database_error(
        fmt::format("cannot bind parameter {}: {}", index, sqlite3_errstr(code)));
  }
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // A null pointer would bind NULL: an empty view still binds the empty text.
  return check_bind(index, sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(),
                                               text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Statement& Statement::bind(int index, const std::filesystem::path& path) {
  // The converted text is a temporary that ends with this statement; that is enough because
  // SQLITE_TRANSIENT makes SQLite take its own copy during the bind.
  return bind(index, std::string_view(support::utf8::path_text(path)));
}

Statement& Statement::bind(int index, std::nullopt_t) {
  return check_bind(index, sqlite3_bind_null(statement_, index));
}

Statement& Statement::bind_signed(int index, std::int64_t number) {
  return check_bind(index, sqlite3_bind_int64(statement_, index, number));
}

Statement& Statement::bind_unsigned(int index, std::uint64_t number) {
  // SQLite integers are signed 64-bit: 9223372036854775807 still binds, while 9223372036854775808
  // would turn negative in the cast and is kept as a failure instead.
  if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    if (!failure_) {
      failure_ = error::Error::from_database_error(fmt::format(
          "integer {} of parameter {} does not fit a signed 64-bit integer", number, index));
    }
    return *this;
  }
  return bind_signed(index, static_cast<std::int64_t>(number));
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  return check_bind(index, sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(),
                                               bytes.size(), SQLITE_TRANSIENT));
}

void Statement::reset() {
  // The result is ignored because sqlite3_reset repeats the error of the last step, which `step`
  // has already answered. It leaves the bound values in place, hence the separate clearing.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  failure_.reset();
}

Result<bool> Statement::step() {
  // A statement with a failed binding never reaches SQLite, so it cannot run with a NULL in place
  // of the missing value. Every step fails this way until `reset`.
  if (failure_) return *failure_;
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      return last_error(connection_);
  }
}

Status Statement::run() {
  while (KIMBET_TRY(step())) {
  }
  return {};
}

// Reads like "invalid column type Null at index 1, name checked".
error::Error Statement::column_type_error(int column) const {
  const char* name = sqlite3_column_name(statement_, column);
  return error::Error::from_database_error(
      fmt::format("invalid column type {} at index {}, name {}",
                  type_name(sqlite3_column_type(statement_, column)), column, name ? name : ""));
}

Result<std::string> Statement::text(int column) const {
  // The type is checked first because SQLite would otherwise convert silently, for example an
  // integer 5 to the text "5".
  if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) return column_type_error(column);
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The length comes from SQLite, so NUL bytes inside the text are kept.
  return std::string(bytes ? bytes : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

Result<std::optional<std::string>> Statement::optional_text(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::optional<std::string>();
  return std::optional<std::string>(KIMBET_TRY(text(column)));
}

Result<std::int64_t> Statement::integer(int column) const {
  if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return column_type_error(column);
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

Result<std::optional<std::int64_t>> Statement::optional_integer(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(KIMBET_TRY(integer(column)));
}

Result<std::string> Statement::blob(int column) const {
  if (sqlite3_column_type(statement_, column) != SQLITE_BLOB) return column_type_error(column);
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  // SQLite answers a null pointer for a blob of no bytes; it becomes an empty string.
  return std::string(bytes ? bytes : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

// Connection --------------------------------------------------------------------------

Result<Connection> Connection::open(const std::filesystem::path& file) {
  const std::string name = file.string();
  // `c_str()` below would end at the NUL, and SQLite would open a file under the shortened name.
  if (name.find('\0') != std::string::npos) {
    return error::Error::from_database_error("the database path holds a NUL byte");
  }
  sqlite3* handle = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
  Connection connection(handle);  // closes the handle on every failure below
  if (code != SQLITE_OK) {
    // The handle is null only when SQLite could not allocate it, so there is no connection to ask
    // for a message and the code's general text is used.
    if (!handle) return error::Error::from_database_error(sqlite3_errstr(code));
    return last_error(handle);
  }
  if (sqlite3_busy_timeout(handle, kBusyTimeoutMs) != SQLITE_OK) return last_error(handle);
  // The write-ahead log stays at the size it reached when the connection closes, so that
  // the next run's commits overwrite it in place: a flush that changes no allocation of the
  // file is cheaper than one that grows it, and every edit's commit waits for one.
  int keep = 1;
  if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK)
    return last_error(handle);
  return connection;
}

Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // With the v2 close, a connection that still has unfinalized statements is freed once the last
    // of them is finalized. A null handle is a no-op, which covers moved-from objects.
    sqlite3_close_v2(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  sqlite3_close_v2(handle_);
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed, so `sql` needs no terminating NUL. Only the first statement of the text
  // is compiled; batches go through `execute`.
  if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    return last_error(handle_);
  }
  // SQLite reports success with a null statement for a text holding only spaces or comments.
  if (!statement) return error::Error::from_database_error("empty statement");
  return Statement(handle_, statement);
}

Status Connection::execute(std::string_view sql) {
  // sqlite3_exec needs a NUL-terminated text, which a view does not promise.
  const std::string batch(sql);
  if (sqlite3_exec(handle_, batch.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return last_error(handle_);
  return {};
}

std::int64_t Connection::changes() const {
  return sqlite3_changes64(handle_);
}

bool Connection::in_transaction() const {
  // Autocommit is off from BEGIN until COMMIT or ROLLBACK. SQLite may also end a transaction
  // itself after errors such as a full disk, so this asks SQLite instead of keeping a flag.
  return sqlite3_get_autocommit(handle_) == 0;
}

void Connection::abandon() {
  if (in_transaction()) (void)execute("ROLLBACK");
}

}  // namespace kimbet::database
