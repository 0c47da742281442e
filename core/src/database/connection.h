#pragma once
// The SQLite connection and its statements, as every query of the core runs them:
// prepared for the call from a fixed text, values bound as numbered parameters (?1, ?2,
// ...) and never spliced into the text, stepped, read column by column, finalized.
//
// A Connection is only ever reached through `Database::with` (database.h), which holds
// the connection lock for the whole call. Every SQLite failure, a value that cannot be
// bound and a column of an unexpected type become `error::Error` of the Database kind
// carrying SQLite's (or this layer's) description.
//
//   return database.with([&](database::Connection& connection) -> Result<std::optional<Row>> {
//     auto statement = KIMBET_TRY(connection.prepare("SELECT a,b FROM t WHERE k=?1", key));
//     if (!KIMBET_TRY(statement.step())) return std::nullopt;  // no row
//     return Row{KIMBET_TRY(statement.text(0)), KIMBET_TRY(statement.integer(1))};
//   });

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "error/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kimbet::database {

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binding. Parameters count from 1. Paths are bound as their text (invalid UTF-8 as
  // U+FFFD), booleans as 0 and 1, an absent optional as NULL. A value that cannot be
  // bound (an unsigned number above the signed 64-bit maximum, a bad index) is kept as
  // the statement's failure and answered by the next `step` or `run`.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::filesystem::path& path);
  Statement& bind(int index, std::nullopt_t);
  template <std::integral N>
  Statement& bind(int index, N number) {
    if constexpr (std::is_signed_v<N>)
      return bind_signed(index, number);
    else
      return bind_unsigned(index, number);
  }
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }
  Statement& bind_blob(int index, std::string_view bytes);

  // Makes the statement ready to run again: back before its first step, every parameter
  // NULL and any binding failure forgotten.
  void reset();

  // One step: true when a row is ready to be read, false when the statement is done.
  Result<bool> step();
  // Steps to the end (rows, if any, are not read).
  Status run();

  // Columns of the current row, counted from 0. A column whose value has another type
  // (NULL included, except in the optional forms) fails with the Database kind.
  Result<std::string> text(int column) const;
  Result<std::optional<std::string>> optional_text(int column) const;
  Result<std::int64_t> integer(int column) const;
  Result<std::optional<std::int64_t>> optional_integer(int column) const;
  Result<std::string> blob(int column) const;  // the bytes as they are

 private:
  friend class Connection;
  Statement(sqlite3* connection, sqlite3_stmt* statement);
  Statement& bind_signed(int index, std::int64_t number);
  Statement& bind_unsigned(int index, std::uint64_t number);
  Statement& check_bind(int index, int code);
  error::Error column_type_error(int column) const;

  sqlite3* connection_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  std::optional<error::Error> failure_;  // the first binding failure
};

class Connection {
 public:
  // Opens (creating it when missing) the database file read-write, with URI names
  // allowed and SQLite's own mutex off (the connection lock of `Database` serialises all
  // use), a busy timeout of 5,000 ms, and a write-ahead log (when the file has one) that
  // stays when the connection closes. Fails with the Database kind.
  static Result<Connection> open(const std::filesystem::path& file);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Prepares one statement of a fixed text.
  Result<Statement> prepare(std::string_view sql);
  // Prepares it with `values` bound to ?1, ?2, ... in order.
  template <class... Values>
  Result<Statement> prepare(std::string_view sql, const Values&... values) {
    auto statement = KIMBET_TRY(prepare(sql));
    int index = 0;
    (statement.bind(++index, values), ...);
    return statement;
  }
  // Prepares, binds and runs one statement to its end.
  template <class... Values>
  Status run(std::string_view sql, const Values&... values) {
    return KIMBET_TRY(prepare(sql, values...)).run();
  }
  // Runs a fixed batch of statements without parameters (schema, "ROLLBACK", ...).
  Status execute(std::string_view sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // Whether an explicit transaction is open.
  bool in_transaction() const;

  // Runs `work()` (answering a Result) between "BEGIN DEFERRED" and "COMMIT". When the
  // begin fails its failure is answered and `work` never runs; when `work` or the commit
  // fails, the transaction is rolled back if it is still open (a failing rollback is
  // ignored) and that failure is answered: nothing of the transaction stays written.
  template <class F>
  std::invoke_result_t<F> transaction(F&& work) {
    using Answer = std::invoke_result_t<F>;
    if (auto begun = execute("BEGIN DEFERRED"); !begun) return Answer(std::move(begun).error());
    Answer answer = std::forward<F>(work)();
    if (answer.ok()) {
      auto committed = execute("COMMIT");
      if (committed.ok()) return answer;
      answer = Answer(std::move(committed).error());
    }
    abandon();
    return answer;
  }

 private:
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  // "ROLLBACK" when a transaction is still open; its own failure is ignored.
  void abandon();

  sqlite3* handle_ = nullptr;
};

}  // namespace kimbet::database
