#pragma once

#include "dorsk/base/duration.h"
#include "dorsk/base/guarded.h"
#include "dorsk/base/json_reader.h"
#include "dorsk/core/error.h"

namespace dorsk::models {

enum class DownloadSource : std::uint8_t { Auto, Official, Mirror };
enum class ProxyMode : std::uint8_t { System, Direct, Custom };

struct DownloadSettings {
  std::string mirror_url;  ///< Without a final "/".
  std::string proxy_url;   ///< For `ProxyMode::Custom`; may hold a password.
  Duration connect_timeout = 8s;
  Duration read_timeout = 45s;
  DownloadSource source = DownloadSource::Auto;
  ProxyMode proxy_mode = ProxyMode::System;
  std::uint8_t retry_rounds = 3;
};

/// The settings as the front end and the settings file have them.
struct DownloadSettingsDto {
  std::string source;
  std::string mirror_url;
  std::string proxy_mode;
  std::string proxy_url;
};

void read_fields(RecordReader& reader, DownloadSettingsDto& dto);
Json to_json(const DownloadSettingsDto& dto);

/// Converts and validates.
Result<DownloadSettings> download_settings_from_dto(const DownloadSettingsDto& dto);
DownloadSettingsDto download_settings_to_dto(const DownloadSettings& settings);
CoreResult<> validate_download_settings(const DownloadSettings& settings);

/// Which address of a hub file worked last.
enum class DownloadRoute : std::uint8_t { OwnAddress, Mirror, Unknown };

/// The settings in force. A download keeps the copy it started with.
class SharedDownloadSettings {
 public:
  struct Current {
    DownloadSettings settings;
    DownloadRoute preferred_route = DownloadRoute::Unknown;
  };

  explicit SharedDownloadSettings(DownloadSettings settings)
      : current_({std::move(settings)}, {"model: download settings lock poisoned"}) {}

  Current current() const { return current_.get(); }
  /// Forgets the preferred route.
  void replace(DownloadSettings settings) { current_.set({std::move(settings)}); }
  void prefer(DownloadRoute route) { current_.lock()->preferred_route = route; }

 private:
  Guarded<Current> current_;
};

}  // namespace dorsk::models
