#pragma once

#include <exception>
#include <mutex>
#include <utility>
#include <variant>

#include "dorsk/base/panic.h"

namespace dorsk {

/// The poison text of a lock that names no other.
struct PoisonText {
  const char* text = "state lock poisoned";
};

/// A value that can only be reached through its lock. A guard left by an exception poisons it:
/// the value may be half changed, so every later `lock()` throws `PoisonError`.
/// `Guarded<>` holds nothing and only serialises.
template <class T = std::monostate>
class Guarded {
 public:
  /// Holds the lock while it lives. A `std::condition_variable_any` can wait on it.
  class [[nodiscard]] Guard {
   public:
    Guard(Guard&&) noexcept = default;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }

    T* operator->() const { return &owner_->value_; }
    T& operator*() const { return owner_->value_; }

    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

   private:
    friend Guarded;
    explicit Guard(const Guarded& owner) : owner_(&owner), lock_(owner.mutex_) {}

    const Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_ = std::uncaught_exceptions();
  };

  Guarded() = default;
  explicit Guarded(PoisonText poison) : poison_(poison) {}
  Guarded(T value, PoisonText poison = {}) : value_(std::move(value)), poison_(poison) {}

  Guard lock() const {
    Guard guard(*this);
    if (poisoned_) throw PoisonError(poison_.text);
    return guard;
  }

  /// For the few callers that must carry on regardless, such as a teardown.
  Guard lock_ignoring_poison() const { return Guard(*this); }

  T get() const { return *lock(); }

  /// The old value is destroyed, or handed back, outside the lock.
  void set(T value) { (void)exchange(std::move(value)); }
  [[nodiscard]] T exchange(T value) { return std::exchange(*lock(), std::move(value)); }
  [[nodiscard]] T take() { return exchange(T{}); }

 private:
  mutable std::mutex mutex_;
  mutable T value_{};
  mutable bool poisoned_ = false;
  PoisonText poison_;
};

}  // namespace dorsk
