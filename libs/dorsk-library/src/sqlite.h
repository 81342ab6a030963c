#pragma once

#include <concepts>
#include <optional>
#include <vector>

#include "dorsk/base/file.h"
#include "dorsk/base/scope.h"
#include "dorsk/library/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dorsk::library::sqlite {

/// Bytes that are bound and read as a BLOB. Read, they are valid until the statement's next step.
struct Blob {
  std::string_view bytes;
};

/// A prepared statement. Columns are never converted: one of another type is an error.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}

  /// Rewinds the statement and binds ?1, ?2, … to copies of the values.
  template <class... Values>
  LibraryResult<> bind(const Values&... values) {
    rewind();
    return bind_next(values...);
  }

  /// Binds the parameters that follow those bound so far.
  template <class... Values>
  LibraryResult<> bind_next(const Values&... values) {
    LibraryResult<> outcome;
    (void)((outcome = bind_at(++bound_, values)) && ...);
    return outcome;
  }

  /// True when there is a row to read.
  LibraryResult<bool> step();

  /// Binds the values and runs the statement; the number of rows that it changed.
  template <class... Values>
  LibraryResult<std::size_t> execute(const Values&... values) {
    TRY(bind(values...));
    TRY(step());
    return changes();
  }

  /// Reads the row's columns from the first on. Views are valid until the next step.
  template <class... Columns>
  LibraryResult<> read(Columns&... columns) const {
    int index = 0;
    LibraryResult<> outcome;
    (void)((outcome = read_at(index++, columns)) && ...);
    return outcome;
  }

  /// The row as a record that has a `read_row`, or as the value of its one column.
  template <class T>
  LibraryResult<T> row() const {
    T value{};
    if constexpr (requires { read_row(*this, value); }) {
      TRY(read_row(*this, value));
    } else {
      TRY(read(value));
    }
    return LibraryResult<T>(tl::in_place, std::move(value));
  }

  template <class T>
  LibraryResult<std::vector<T>> remaining_rows() {
    std::vector<T> rows;
    while (TRY(step())) rows.push_back(TRY(row<T>()));
    return rows;
  }

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* handle) const;
  };

  void rewind();
  std::size_t changes() const;
  LibraryResult<> check(int code) const;

  LibraryResult<> bind_null(int index);
  LibraryResult<> bind_at(int index, std::int64_t value);
  LibraryResult<> bind_at(int index, std::string_view text);
  LibraryResult<> bind_at(int index, Blob blob);
  template <class T>
  LibraryResult<> bind_at(int index, const std::optional<T>& value) {
    return value ? bind_at(index, *value) : bind_null(index);
  }

  bool is_null(int column) const;
  LibraryResult<> expect_type(int column, int type) const;
  LibraryResult<> read_at(int column, std::int64_t& out) const;
  LibraryResult<> read_at(int column, bool& out) const;
  LibraryResult<> read_at(int column, double& out) const;
  LibraryResult<> read_at(int column, std::string_view& out) const;
  LibraryResult<> read_at(int column, std::string& out) const;
  LibraryResult<> read_at(int column, Blob& out) const;
  template <class T>
  LibraryResult<> read_at(int column, std::optional<T>& out) const {
    out.reset();
    if (is_null(column)) return {};
    return read_at(column, out.emplace());
  }

  std::unique_ptr<sqlite3_stmt, Finalize> handle_;
  int bound_ = 0;
};

/// One connection, for one thread at a time.
class Connection {
 public:
  /// Creates a missing file. Waits up to five seconds whenever another connection holds it.
  static LibraryResult<Connection> open(const Path& path);

  /// Any number of statements without parameters.
  LibraryResult<> execute_batch(const char* sql);
  LibraryResult<Statement> prepare(std::string_view sql);

  template <class... Values>
  LibraryResult<Statement> query(std::string_view sql, const Values&... values) {
    Statement statement = TRY(prepare(sql));
    TRY(statement.bind(values...));
    return statement;
  }

  /// The number of rows changed.
  template <class... Values>
  LibraryResult<std::size_t> execute(std::string_view sql, const Values&... values) {
    return TRY(prepare(sql)).execute(values...);
  }

  template <class T, class... Values>
  LibraryResult<std::vector<T>> all(std::string_view sql, const Values&... values) {
    return TRY(query(sql, values...)).template remaining_rows<T>();
  }

  /// None when there is no row.
  template <class T, class... Values>
  LibraryResult<std::optional<T>> first(std::string_view sql, const Values&... values) {
    Statement statement = TRY(query(sql, values...));
    if (!TRY(statement.step())) return std::nullopt;
    return TRY(statement.row<T>());
  }

  /// For a statement that always gives a row.
  template <class T, class... Values>
  LibraryResult<T> one(std::string_view sql, const Values&... values) {
    auto row = TRY(first<T>(sql, values...));
    if (!row) return database_failure("query returned no rows");
    return std::move(*row);
  }

  /// Commits what `body` did if it succeeds; otherwise nothing of it remains. The write lock is
  /// taken first, as SQLite would not wait for it once the transaction had read.
  template <std::invocable Body>
  std::invoke_result_t<Body> transaction(Body body) {
    TRY(execute_batch("BEGIN IMMEDIATE"));
    const ScopeExit unless_committed([this] { roll_back(); });
    auto outcome = body();
    if (outcome) TRY(execute_batch("COMMIT"));
    return outcome;
  }

 private:
  struct Close {
    void operator()(sqlite3* handle) const;
  };

  explicit Connection(sqlite3* handle) : handle_(handle) {}
  void roll_back();

  std::unique_ptr<sqlite3, Close> handle_;
};

}  // namespace dorsk::library::sqlite
