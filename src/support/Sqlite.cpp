/*
 * Runs SQL statements on one SQLite database file. SqliteConnection opens the file, prepares a
 * statement and binds SqlValue arguments to its placeholders in order. executeUpdate runs that
 * statement to completion, while executeQuery hands it to a SqliteRows, which owns it, steps one
 * row per next() and reads columns of the current row by name. Connection errors are logged and
 * kept in lastError_; a failed step inside SqliteRows is only logged. A statement is finalised
 * when its rows run out, when its SqliteRows is destroyed, or when a SqliteRows is moved into one
 * that held another.
 */
#include "support/Sqlite.h"

#include <sqlite3.h>

#include <utility>

#include "support/Log.h"

namespace quizdeck::support {

namespace {

// Compares a view with a NUL-terminated name, folding only ASCII letters. Stopping at b's
// terminator keeps reads inside b, and the final check requires equal lengths, so "id" matches
// "ID" but not "IDX".
bool equalsIgnoringAsciiCase(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (y == 0) return false;
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    if (lower(x) != lower(y)) return false;
  }
  return b[i] == 0;
}

// Binds args[i] to placeholder i+1, since SQLite numbers them from 1, by its variant alternative:
// monostate as NULL, then integer, real or UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the
// text, so the arguments need not outlive the call. The first failing code is returned and later
// arguments are left unbound.
int bindAll(sqlite3_stmt* statement, const std::vector<SqlValue>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const int rc = std::visit(
        [&](const auto& value) -> int {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return sqlite3_bind_null(statement, index);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return sqlite3_bind_int64(statement, index, value);
          } else if constexpr (std::is_same_v<T, double>) {
            return sqlite3_bind_double(statement, index, value);
          } else {
            return sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
          }
        },
        args[i]);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace

// ---------------------------------------------------------------- SqliteRows

SqliteRows::SqliteRows(sqlite3_stmt* statement, bool failed, std::string sql)
    : statement_(statement), failed_(failed), sql_(std::move(sql)) {}

// The moved-from object keeps no statement and no current row, so its destructor finalises
// nothing.
SqliteRows::SqliteRows(SqliteRows&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      failed_(other.failed_),
      onRow_(std::exchange(other.onRow_, false)),
      sql_(std::move(other.sql_)) {}

SqliteRows& SqliteRows::operator=(SqliteRows&& other) noexcept {
  if (this != &other) {
    // The statement this object held is finalised before it takes over the other's.
    if (statement_) sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    failed_ = other.failed_;
    onRow_ = std::exchange(other.onRow_, false);
    sql_ = std::move(other.sql_);
  }
  return *this;
}

SqliteRows::~SqliteRows() {
  if (statement_) sqlite3_finalize(statement_);
}

bool SqliteRows::next() {
  // Cleared first, so column reads after the last row, or after a failure, find no column and
  // return none.
  onRow_ = false;
  if (!statement_ || failed_) return false;
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) {
    onRow_ = true;
    return true;
  }
  // Anything but a row or SQLITE_DONE is an error: it is logged, and failed_ stops later calls
  // from stepping.
  if (rc != SQLITE_DONE) {
    failed_ = true;
    log::debug("sqlite: step failed ({}): {}", sqlite3_errmsg(sqlite3_db_handle(statement_)), sql_);
  }
  // Finished: release the statement's locks now rather than at destruction.
  sqlite3_finalize(statement_);
  statement_ = nullptr;
  return false;
}

int SqliteRows::indexOf(std::string_view column) const {
  // Without a current row no column can be read. Among the columns, the first whose name matches,
  // ignoring ASCII case, wins.
  if (!statement_ || !onRow_) return -1;
  const int count = sqlite3_column_count(statement_);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement_, i);
    if (name && equalsIgnoringAsciiCase(column, name)) return i;
  }
  return -1;
}

bool SqliteRows::isNull(std::string_view column) const {
  const int i = indexOf(column);
  // A column missing from the result counts as null as well.
  return i < 0 || sqlite3_column_type(statement_, i) == SQLITE_NULL;
}

std::optional<std::string> SqliteRows::text(std::string_view column) const {
  const int i = indexOf(column);
  if (i < 0 || sqlite3_column_type(statement_, i) == SQLITE_NULL) return std::nullopt;
  // The text is fetched before its byte count, so the count describes the value as converted to
  // text. A null pointer for a non-NULL value gives an empty string.
  const auto* bytes = sqlite3_column_text(statement_, i);
  const int size = sqlite3_column_bytes(statement_, i);
  if (!bytes) return std::string();
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::optional<std::int64_t> SqliteRows::integer(std::string_view column) const {
  const int i = indexOf(column);
  if (i < 0 || sqlite3_column_type(statement_, i) == SQLITE_NULL) return std::nullopt;
  // SQLite converts a text or real value to an integer here rather than refusing it.
  return sqlite3_column_int64(statement_, i);
}

std::optional<double> SqliteRows::real(std::string_view column) const {
  const int i = indexOf(column);
  if (i < 0 || sqlite3_column_type(statement_, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(statement_, i);
}

std::vector<std::string> SqliteRows::columnNames() const {
  std::vector<std::string> names;
  // Names need only a live statement, not a current row; once next() has returned false the list
  // is empty.
  if (!statement_) return names;
  const int count = sqlite3_column_count(statement_);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement_, i);
    names.emplace_back(name ? name : "");
  }
  return names;
}

// ---------------------------------------------------------- SqliteConnection

SqliteConnection::SqliteConnection(std::filesystem::path path) : path_(std::move(path)) {}

SqliteConnection::~SqliteConnection() { close(); }

bool SqliteConnection::open(Mode mode) {
  // A connection that is already open is kept as it is, whatever mode is asked for.
  if (db_) return true;
  lastError_.clear();
  const int flags = mode == Mode::readOnly ? SQLITE_OPEN_READONLY
                                           : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own lock, so one connection must
  // not be used by two threads at once.
  const int rc = sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can fail yet still return a handle: its message is taken first, then the
    // handle is closed.
    lastError_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    log::debug("sqlite: cannot open {}: {}", path_.string(), lastError_);
    if (db) sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  if (mode == Mode::readWriteCreate) {
    // Answers must survive a crash the moment their update returns: the
    // rollback journal with a full sync on every commit gives that.
    if (!executeUpdate("PRAGMA synchronous=FULL")) {
      // A writable connection without full sync is not kept: it is closed and open reports
      // failure.
      close();
      return false;
    }
  }
  return true;
}

void SqliteConnection::close() {
  if (!db_) return;
  // close_v2 defers the close until any statement still alive is finalised,
  // so a forgotten SqliteRows cannot leave the handle dangling.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteConnection::fail(std::string_view sql, const char* what) {
  // Reads SQLite's message for the last error on this connection; with no connection open there is
  // none to read.
  lastError_ = db_ ? sqlite3_errmsg(db_) : "database is not open";
  log::debug("sqlite: {} failed ({}): {}", what, lastError_, sql);
}

sqlite3_stmt* SqliteConnection::prepare(std::string_view sql, const std::vector<SqlValue>& args) {
  if (!db_) {
    fail(sql, "prepare");
    return nullptr;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK ||
      !statement) {
    fail(sql, "prepare");
    if (statement) sqlite3_finalize(statement);
    return nullptr;
  }
  // Every placeholder must get exactly one value: "SELECT ?" with two args fails here rather than
  // binding only the first.
  if (sqlite3_bind_parameter_count(statement) != static_cast<int>(args.size())) {
    lastError_ = "wrong number of bound values";
    log::debug("sqlite: {} ({} given): {}", lastError_, args.size(), sql);
    sqlite3_finalize(statement);
    return nullptr;
  }
  if (bindAll(statement, args) != SQLITE_OK) {
    fail(sql, "bind");
    sqlite3_finalize(statement);
    return nullptr;
  }
  return statement;
}

bool SqliteConnection::executeUpdate(std::string_view sql, const std::vector<SqlValue>& args) {
  sqlite3_stmt* statement = prepare(sql, args);
  if (!statement) return false;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) fail(sql, "step");
  sqlite3_finalize(statement);
  return ok;
}

SqliteRows SqliteConnection::executeQuery(std::string_view sql, const std::vector<SqlValue>& args) {
  sqlite3_stmt* statement = prepare(sql, args);
  // A null statement marks the rows as failed, so next() returns false at once and lastError_
  // tells why.
  return SqliteRows(statement, statement == nullptr, std::string(sql));
}

// Rows changed by the most recent finished INSERT, UPDATE or DELETE on this connection; 0 while it
// is closed.
std::int64_t SqliteConnection::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

}  // namespace quizdeck::support
