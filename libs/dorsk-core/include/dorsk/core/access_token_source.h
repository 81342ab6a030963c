#pragma once

#include <string>

#include "dorsk/core/error.h"

namespace dorsk {

/// Hands out the bearer token of a service whose tokens expire. A failure is `LoginRequired`, or
/// `Network` when trying again later may help. Calls block. Safe to call from any thread.
class AccessTokenSource {
 public:
  virtual ~AccessTokenSource() = default;

  virtual CoreResult<std::string> current_token() = 0;
  /// A token to replace the one that the service has just refused.
  virtual CoreResult<std::string> refreshed_token(const std::string& rejected) = 0;
};

}  // namespace dorsk
