#pragma once

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"
#include "dorsk/models/download_settings.h"
#include "dorsk/platform/keychain.h"

namespace dorsk::models {

/// The user's download settings, kept in a file. A proxy's password is kept in the keychain
/// instead: neither the file nor any answer carries it.
class DownloadPreferences {
 public:
  DownloadPreferences(Path file, const std::string& default_mirror,
                      std::shared_ptr<platform::Keychain> keychain);

  const std::shared_ptr<SharedDownloadSettings>& shared() const { return shared_; }

  DownloadSettingsDto get_download_settings() const;
  /// Saving the proxy address as it was answered keeps its password. May wait for the keychain;
  /// changes take turns. The settings hold once they are saved to the file.
  Result<DownloadSettingsDto> set_download_settings(DownloadSettingsDto dto);

 private:
  DownloadSettings load(const std::string& default_mirror) const;
  void store_proxy_password(const std::string& old_address, const std::string& address) const;

  Path file_;
  std::shared_ptr<platform::Keychain> keychain_;
  std::shared_ptr<SharedDownloadSettings> shared_;
  Guarded<> changing_;  ///< Across a change, the keychain's write of its password included.
};

}  // namespace dorsk::models
