#pragma once
// A thin access layer over SQLite: one connection to one database file, one
// statement at a time with positional `?` parameters bound from values, rows
// read column by column by name.
//
// A connection is opened and closed by its owner; it is not thread-safe (one
// thread at a time, in practice the main thread). Failures are reported
// through return values and lastError(), never thrown; every failure is also
// written to the debug log with the statement's text.
//
// Durability: a read-write connection uses SQLite's rollback journal with
// synchronous=FULL, so a statement that returned true outside a transaction
// is on disk before the call returns: a crash or power loss afterwards keeps it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quizdeck::support {

// A value bound to a `?` parameter. std::monostate binds NULL.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// The rows of one running query. Move-only; finalises its statement when
// destroyed, which must happen before the connection closes.
class SqliteRows final {
 public:
  SqliteRows() = default;
  SqliteRows(SqliteRows&& other) noexcept;
  SqliteRows& operator=(SqliteRows&& other) noexcept;
  SqliteRows(const SqliteRows&) = delete;
  SqliteRows& operator=(const SqliteRows&) = delete;
  ~SqliteRows();

  // Steps to the next row. false at the end, or when the step failed
  // (failed() tells which) or the query never ran.
  bool next();
  // true when the query could not be prepared or a step failed.
  bool failed() const { return failed_; }

  // Columns of the current row by name (ASCII case-insensitive, as SQLite
  // compares column names). An unknown column reads as NULL.
  bool hasColumn(std::string_view column) const { return indexOf(column) >= 0; }
  bool isNull(std::string_view column) const;
  // The column as text (a number is written in decimal); nothing for NULL.
  std::optional<std::string> text(std::string_view column) const;
  // The column as an integer (text is converted as SQLite does); nothing for NULL.
  std::optional<std::int64_t> integer(std::string_view column) const;
  std::optional<double> real(std::string_view column) const;
  // Names of the result columns, in order.
  std::vector<std::string> columnNames() const;

 private:
  friend class SqliteConnection;
  SqliteRows(sqlite3_stmt* statement, bool failed, std::string sql);
  int indexOf(std::string_view column) const;

  sqlite3_stmt* statement_ = nullptr;
  bool failed_ = false;
  bool onRow_ = false;
  std::string sql_;
};

class SqliteConnection final {
 public:
  enum class Mode { readWriteCreate, readOnly };

  explicit SqliteConnection(std::filesystem::path path);
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();  // closes

  const std::filesystem::path& path() const { return path_; }

  // Opens the file (readWriteCreate creates it when missing). true when the
  // connection is usable; false leaves it closed with lastError() set.
  // Opening an open connection returns true and changes nothing.
  bool open(Mode mode = Mode::readWriteCreate);
  // Closes the connection; no-op when closed. Finalises nothing: every
  // SqliteRows taken from it must be gone first.
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // Runs one statement that returns no rows of interest (rows are stepped
  // through and dropped). true when it ran to completion.
  bool executeUpdate(std::string_view sql, const std::vector<SqlValue>& args = {});
  // Prepares one query and binds `args`; iterate with next(). A statement
  // that cannot be prepared gives rows that are failed() and empty.
  SqliteRows executeQuery(std::string_view sql, const std::vector<SqlValue>& args = {});

  // Rows changed by the last completed INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // SQLite's text for the last failure on this connection, or empty.
  const std::string& lastError() const { return lastError_; }

  // The underlying handle for callers that need SQLite directly (benchmarks,
  // tools); null when closed. Owned by the connection.
  sqlite3* handle() const { return db_; }

 private:
  sqlite3_stmt* prepare(std::string_view sql, const std::vector<SqlValue>& args);
  void fail(std::string_view sql, const char* what);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::string lastError_;
};

}  // namespace quizdeck::support
