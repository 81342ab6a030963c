/*
 * Puts the SQLite C API behind Connection and Statement, so that a failed call comes back as a
 * LibraryResult carrying the connection's message. A Connection opens the file and prepares
 * statements; a Statement is then rewound, bound, stepped and read, in that order. Values are
 * copied on the way in, while views read from a row borrow SQLite's memory.
 */
#include "sqlite.h"

#include <sqlite3.h>

#include "dorsk/base/text.h"

namespace dorsk::library::sqlite {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// SQLite keeps the message on the connection and a later call may replace it, so this has to run
// before anything else uses the connection.
Failure<LibraryError> last_failure(sqlite3* connection) {
  return database_failure("{}", sqlite3_errmsg(connection));
}

/// SQLite takes a null pointer for NULL, and an empty view may have one.
const char* non_null_data(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

std::string_view column_bytes(sqlite3_stmt* statement, int column) {
  // For a BLOB of length zero SQLite returns a null pointer, which together with a size of 0 makes
  // a valid empty view. The pointer is fetched before the size, the order SQLite advises.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

}  // namespace

void Statement::Finalize::operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }

LibraryResult<> Statement::check(int code) const {
  if (code != SQLITE_OK) return last_failure(sqlite3_db_handle(handle_.get()));
  return {};
}

void Statement::rewind() {
  // A statement that has been stepped must be reset before it takes new values. The returned code
  // repeats the failure of the last step, which step() has reported already. A reset does not
  // clear old bindings.
  sqlite3_reset(handle_.get());
  bound_ = 0;
}

// The count belongs to the connection's latest INSERT, UPDATE or DELETE, so it has to be read
// directly after the step.
std::size_t Statement::changes() const { return sqlite3_changes(sqlite3_db_handle(handle_.get())); }

LibraryResult<> Statement::bind_null(int index) {
  return check(sqlite3_bind_null(handle_.get(), index));
}

LibraryResult<> Statement::bind_at(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(handle_.get(), index, value));
}

LibraryResult<> Statement::bind_at(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view may end before the
  // step. A null pointer would bind NULL instead of an empty text.
  return check(sqlite3_bind_text64(handle_.get(), index, non_null_data(text), text.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8));
}

LibraryResult<> Statement::bind_at(int index, Blob blob) {
  return check(sqlite3_bind_blob64(handle_.get(), index, non_null_data(blob.bytes),
                                   blob.bytes.size(), SQLITE_TRANSIENT));
}

LibraryResult<bool> Statement::step() {
  const int code = sqlite3_step(handle_.get());
  // SQLITE_ROW and SQLITE_DONE are normal outcomes, but check() takes anything other than
  // SQLITE_OK for a failure, so they must not reach it.
  if (code != SQLITE_ROW && code != SQLITE_DONE) TRY(check(code));
  return code == SQLITE_ROW;
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL;
}

LibraryResult<> Statement::expect_type(int column, int type) const {
  if (sqlite3_column_type(handle_.get(), column) == type) return {};
  const char* name = sqlite3_column_name(handle_.get(), column);
  return database_failure("invalid type in column {}", name ? name : "?");
}

LibraryResult<> Statement::read_at(int column, std::int64_t& out) const {
  TRY(expect_type(column, SQLITE_INTEGER));
  out = sqlite3_column_int64(handle_.get(), column);
  return {};
}

LibraryResult<> Statement::read_at(int column, bool& out) const {
  std::int64_t value = 0;
  TRY(read_at(column, value));
  out = value != 0;
  return {};
}

LibraryResult<> Statement::read_at(int column, double& out) const {
  // An INTEGER is let through as well, since a whole number such as 3 may be stored as one; SQLite
  // then widens it.
  if (sqlite3_column_type(handle_.get(), column) != SQLITE_INTEGER) {
    TRY(expect_type(column, SQLITE_FLOAT));
  }
  out = sqlite3_column_double(handle_.get(), column);
  return {};
}

LibraryResult<> Statement::read_at(int column, std::string_view& out) const {
  TRY(expect_type(column, SQLITE_TEXT));
  out = column_bytes(handle_.get(), column);
  return {};
}

LibraryResult<> Statement::read_at(int column, std::string& out) const {
  std::string_view text;
  TRY(read_at(column, text));
  out = text;
  return {};
}

LibraryResult<> Statement::read_at(int column, Blob& out) const {
  TRY(expect_type(column, SQLITE_BLOB));
  out.bytes = column_bytes(handle_.get(), column);
  return {};
}

// The v2 close waits for statements that are still open, so a Statement may outlive its
// Connection.
void Connection::Close::operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }

LibraryResult<Connection> Connection::open(const Path& path) {
  // c_str() would end at the NUL and a different file would be opened.
  if (contains(path.native(), '\0')) return database_failure("the path contains a NUL");
  sqlite3* handle = nullptr;
  const int code =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Takes ownership before the code is checked, because SQLite usually gives a handle even when
  // opening fails; it holds the message and has to be closed.
  Connection connection(handle);
  if (code != SQLITE_OK) return last_failure(handle);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  return connection;
}

LibraryResult<> Connection::execute_batch(const char* sql) {
  if (sqlite3_exec(handle_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return last_failure(handle_.get());
  }
  return {};
}

LibraryResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed along, so the view needs no terminating NUL.
  if (sqlite3_prepare_v2(handle_.get(), sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    return last_failure(handle_.get());
  }
  return Statement(statement);
}

void Connection::roll_back() {
  // After a commit, and after some errors, there is no transaction any more.
  if (!sqlite3_get_autocommit(handle_.get())) (void)execute_batch("ROLLBACK");
}

}  // namespace dorsk::library::sqlite
