#pragma once

#include <atomic>

#include "dorsk/testing/memory_keychain.h"

namespace dorsk::testing {

/// A keychain that, once closed, holds every call until it is opened again: an unlock prompt that
/// nobody has answered yet.
class GatedKeychain final : public platform::Keychain {
 public:
  MemoryKeychain items;
  std::atomic<int> calls = 0;
  std::atomic<int> waiting = 0;  ///< Calls held now.

  void close() { opened_ = false; }
  void open() {
    opened_ = true;
    opened_.notify_all();
  }

  Result<std::optional<std::string>> read(const std::string& account) override {
    pass();
    return items.read(account);
  }
  Result<> write(const std::string& account, std::string_view secret) override {
    pass();
    return items.write(account, secret);
  }
  Result<> remove(const std::string& account) override {
    pass();
    return items.remove(account);
  }

 private:
  void pass() {
    ++calls;
    ++waiting;
    opened_.wait(false);
    --waiting;
  }

  std::atomic<bool> opened_ = true;
};

}  // namespace dorsk::testing
