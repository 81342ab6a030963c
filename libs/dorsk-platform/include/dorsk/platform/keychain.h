#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dorsk/base/result.h"

namespace dorsk::platform {

/// The application's secrets in the user's keychain, by account name. Calls block, possibly on a
/// prompt to unlock. Safe to call from any thread.
class Keychain {
 public:
  virtual ~Keychain() = default;

  /// None means there is no such item. A store that is locked or unreachable is a failure.
  virtual Result<std::optional<std::string>> read(const std::string& account) = 0;
  virtual Result<> write(const std::string& account, std::string_view secret) = 0;
  /// Removing what is not there succeeds.
  virtual Result<> remove(const std::string& account) = 0;
};

/// The desktop's Secret Service, connected to on first use. There is no clear-text fallback.
std::shared_ptr<Keychain> system_keychain();

}  // namespace dorsk::platform
