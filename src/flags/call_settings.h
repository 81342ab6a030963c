#pragma once

#include "auth/account.h"

namespace dorsk::flags {

enum class CallMode { Sales, Psychology, Legacy };

/// Kept on the server only; what they mean is between it and the front end.
struct CallSettings {
  std::vector<std::string> directions;
  std::optional<std::string> last_scenario;
  bool onboarded = false;
  std::optional<CallMode> mode;
};

Json to_json(CallMode mode);
Result<> read_json(const Json& json, CallMode& mode);
Json to_json(const CallSettings& settings);
void read_fields(RecordReader& reader, CallSettings& settings);

// These block. A failure is "not_signed_in", "network", "bad_response", the server's own error
// type, or "server".
Result<CallSettings> call_settings_get(auth::Account& account);
/// Answers the settings as the server has saved them.
Result<CallSettings> call_settings_put(auth::Account& account, const CallSettings& settings);

}  // namespace dorsk::flags
