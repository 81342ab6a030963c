#pragma once

#include "auth/identity.h"
#include "dorsk/cloud/file_engine.h"
#include "dorsk/cloud/realtime.h"

namespace dorsk::providers {

/// A provider's model with its key and options, ready to be turned into recognisers. It is
/// self-sufficient, and later changes to the settings do not reach it.
struct CloudChoice {
  cloud::FileEngineConfig config;
  /// The sign-in that pays, on the managed service.
  std::optional<auth::AccountAccess> managed_access;

  /// Whether live audio goes over a socket (`open_session`), not in windows (`create_engine`).
  bool is_realtime() const;

  CoreResult<std::unique_ptr<OfflineEngine>> create_engine(cloud::EngineUse use) const;

  /// Only if `is_realtime`. Blocks until it is connected, or `stop` is requested.
  CoreResult<std::unique_ptr<StreamingSession>> open_session(cloud::ErrorCallback on_error,
                                                             const std::stop_token& stop) const;
};

}  // namespace dorsk::providers
