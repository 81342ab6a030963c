#pragma once

#include "auth/account.h"

namespace dorsk::flags {

enum class FlagsSource {
  Server,
  Cache,
  None,
  Stale,  ///< The account changed while the request ran.
};

struct Flags {
  FlagsSource source = FlagsSource::None;
  Json config = Json::object();  ///< Only the front end interprets it.
};

Json to_json(const Flags& flags);

/// The signed-in account's remote configuration, with the last good copy of each account kept in
/// the data folder. Safe to call from any thread.
class FeatureFlags {
 public:
  FeatureFlags(auth::Account& account, Path data_dir, std::string app_version);

  /// Blocks for the request, and never fails.
  Flags config_flags(const std::string& locale) const;

 private:
  Flags fetch_or_recall(const std::string& locale) const;
  std::optional<Json> fetch_remote_config(const auth::ApiContext& context,
                                          const std::string& locale) const;

  auth::Account& account_;
  Path data_dir_;
  std::string app_version_;
};

}  // namespace dorsk::flags
