/*
 * Keeps secrets in a map behind a lock, in memory only. Two atomic switches, which a test can flip
 * while other threads make calls, turn reads or changes into failures with one fixed message and
 * leave the stored items as they are.
 */
#pragma once

#include <atomic>
#include <map>

#include "dorsk/base/guarded.h"
#include "dorsk/platform/keychain.h"

namespace dorsk::testing {

/// A keychain whose failures a test can switch on. The end-to-end tests use a real one.
class MemoryKeychain final : public platform::Keychain {
 public:
  std::atomic<bool> reads_fail = false;
  std::atomic<bool> writes_fail = false;

  Result<std::optional<std::string>> read(const std::string& account) override {
    if (reads_fail) return fail(kFailure);
    const auto items = items_.lock();
    // A missing account is a success without a value, distinct from a failed read.
    if (!items->contains(account)) return std::nullopt;
    return items->at(account);
  }

  Result<> write(const std::string& account, std::string_view secret) override {
    if (writes_fail) return fail(kFailure);
    (*items_.lock())[account] = secret;
    return {};
  }

  Result<> remove(const std::string& account) override {
    // Removal counts as a write; removing an unknown account succeeds.
    if (writes_fail) return fail(kFailure);
    items_.lock()->erase(account);
    return {};
  }

 private:
  static constexpr const char* kFailure = "keychain unavailable: it is locked";

  Guarded<std::map<std::string, std::string>> items_;
};

}  // namespace dorsk::testing
