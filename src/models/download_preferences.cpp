/*
 * Loads the settings once at construction and from then on answers from the shared copy. A change
 * is validated, written to the file without its password, put into the shared settings and last of
 * all brought to the keychain. The password travels inside the whole proxy address: it is added
 * while loading and stripped from what is saved to the file or returned.
 */
#include "models/download_preferences.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"
#include "dorsk/base/text.h"
#include "dorsk/net/proxy.h"

namespace dorsk::models {
namespace {

/// Holds the whole address, so that a password is never used with another proxy.
constexpr const char* kProxyAccount = "download-proxy";

bool names_a_user(std::string_view address) { return contains(address, '@'); }

bool has_password(std::string_view address) {
  return net::without_proxy_password(address) != address;
}

DownloadSettingsDto without_password(DownloadSettingsDto dto) {
  dto.proxy_url = net::without_proxy_password(dto.proxy_url);
  return dto;
}

}  // namespace

DownloadPreferences::DownloadPreferences(Path file, const std::string& default_mirror,
                                         std::shared_ptr<platform::Keychain> keychain)
    : file_(std::move(file)),
      keychain_(std::move(keychain)),
      shared_(std::make_shared<SharedDownloadSettings>(load(default_mirror))) {}

DownloadSettings DownloadPreferences::load(const std::string& default_mirror) const {
  const auto dto = read_json_setting<DownloadSettingsDto>(file_).value_or(DownloadSettingsDto());
  DownloadSettings settings =
      download_settings_from_dto(dto).value_or(DownloadSettings{default_mirror});
  // An entry stored for another address fails the comparison below and is ignored. A keychain that
  // cannot be read costs only the password; the other settings still load.
  if (names_a_user(settings.proxy_url) && !has_password(settings.proxy_url)) {
    const auto stored = keychain_->read(kProxyAccount);
    if (!stored) {
      kAppLog.warn("dorsk: could not read the proxy password: {}", stored.error());
    } else if (*stored && net::without_proxy_password(**stored) == settings.proxy_url) {
      settings.proxy_url = **stored;
    }
  }
  return settings;
}

DownloadSettingsDto DownloadPreferences::get_download_settings() const {
  return without_password(download_settings_to_dto(shared_->current().settings));
}

Result<DownloadSettingsDto> DownloadPreferences::set_download_settings(DownloadSettingsDto dto) {
  const auto changing = changing_.lock();
  DownloadSettings settings = TRY(download_settings_from_dto(dto));
  const std::string old_address = shared_->current().settings.proxy_url;
  // Callers are only ever given the address without its password, so getting that same address
  // back means it is unchanged, and the known password is put back.
  if (settings.proxy_url == net::without_proxy_password(old_address)) {
    settings.proxy_url = old_address;
  }
  dto = without_password(std::move(dto));
  // A failed write returns before the shared settings or the keychain have changed.
  if (const auto saved = write_file_atomically(file_, Json(dto).dump_pretty()); !saved) {
    return fail("save download settings: {}", saved.error().message());
  }
  // Copied first, because the settings are moved away on the next line.
  const std::string address = settings.proxy_url;
  shared_->replace(std::move(settings));
  store_proxy_password(old_address, address);
  return dto;
}

// Without a password in the new address, the entry is removed only if the address changed and the
// old one named a user. Saving an unchanged address thus spares an entry that could not be read at
// startup.
void DownloadPreferences::store_proxy_password(const std::string& old_address,
                                               const std::string& address) const {
  if (has_password(address)) {
    if (const auto stored = keychain_->write(kProxyAccount, address); !stored) {
      kAppLog.warn("dorsk: the proxy password is kept for this run only: {}", stored.error());
    }
  } else if (address != old_address && names_a_user(old_address)) {
    if (const auto removed = keychain_->remove(kProxyAccount); !removed) {
      kAppLog.warn("dorsk: could not remove the old proxy password: {}", removed.error());
    }
  }
}

}  // namespace dorsk::models
