#pragma once

#include "dorsk/cloud/network.h"
#include "dorsk/cloud/params.h"
#include "dorsk/core/access_token_source.h"
#include "dorsk/core/engine.h"
#include "dorsk/models/cloud_catalog.h"

namespace dorsk::cloud {

/// How the engine's owner wants it to run.
struct EngineUse {
  std::string language;  ///< Empty leaves it to the provider.
  /// Ends the request or the wait that is under way, and fails every later call.
  std::stop_token stop;
  /// Told each failure that differs from the one before it. May be empty.
  std::function<void(const std::string&)> error_observer;
};

struct FileEngineConfig {
  Network network;
  models::CloudProvider provider;
  std::string model;
  std::string api_key;
  std::shared_ptr<AccessTokenSource> access_source;  ///< Stands in for the key, if there is one.
  OptionMap options;                                 ///< "prompt" and "temperature" are read.
  EngineUse use;
};

/// An engine that uploads each buffer as one WAV file and blocks until the answer. It retries what
/// may pass, and then fails with `Network`; a rejected key or token is `LoginRequired`.
CoreResult<std::unique_ptr<OfflineEngine>> create_cloud_file_engine(FileEngineConfig config);

}  // namespace dorsk::cloud
