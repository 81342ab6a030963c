#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "dorsk/base/file.h"
#include "dorsk/base/json.h"
#include "dorsk/base/panic.h"

// What most unit tests need.

namespace dorsk {

inline void PrintTo(const Json& json, std::ostream* out) { *out << json.dump(); }

namespace testing {

/// The value of a result that must have succeeded; otherwise the test ends with the error.
template <class T, class E>
T must(tl::expected<T, E> result, SourceLocation where = SourceLocation::current()) {
  if (!result) {
    panic(fmt::format("{}:{}: failed with {}", where.file, where.line,
                      ::testing::PrintToString(result.error())));
  }
  return detail::take_value(result);
}

/// The error of a result that must have failed; otherwise the test ends.
template <class T, class E>
E error_of(tl::expected<T, E> result, SourceLocation where = SourceLocation::current()) {
  if (result) panic(fmt::format("{}:{}: did not fail", where.file, where.line));
  return std::move(result.error());
}

/// Waits until `condition` holds; false after a minute.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

/// A fresh folder that is removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const Path& path() const { return path_; }
  Path operator/(const Path& name) const { return path_ / name; }

 private:
  Path path_;
};

/// Sets an environment variable, or unsets it, and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

/// While it lives, no file of this process can grow beyond `bytes`: a full disk, as writers see it.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes);
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  ~ScopedFileSizeLimit();

 private:
  std::uint64_t previous_;
};

}  // namespace testing
}  // namespace dorsk
