#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dorsk/base/clock.h"
#include "dorsk/base/file.h"

namespace dorsk {

/// Every outside address and build-time value. Addresses do not end in "/".
struct Deployment {
  std::string version;
  std::string hub_url;
  std::string mirror_url;
  std::string releases_url;
  /// The account server by region; blank where there is none.
  std::string api_url_global;
  std::string api_url_ru;
  /// Blank refuses every update.
  std::string updater_public_key;

  // Only the test rig changes what follows.

  /// Replaces the system's trusted certificates.
  Path ca_file;
  /// Replaces what the machine reports.
  std::optional<std::uint64_t> memory_bytes;
  std::shared_ptr<const Clock> clock = system_clock();
  /// Runs in the window's page, whose console then goes to standard output.
  std::string page_script;
};

/// The values that this program was built with; see this folder's CMakeLists.txt.
Deployment built_in_deployment();

}  // namespace dorsk
