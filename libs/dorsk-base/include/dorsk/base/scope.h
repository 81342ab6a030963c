#pragma once

#include <memory>
#include <utility>

namespace dorsk {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

/// Owns a handle of a C library: `CHandle<sqlite3, sqlite3_close>`.
template <class T, auto Free>
using CHandle = std::unique_ptr<T, FreeWith<Free>>;

/// Runs an action when the scope is left, by whatever way.
template <class Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

}  // namespace dorsk
