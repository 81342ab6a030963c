/*
 * Exchanges the signed-in account's call settings with the server. Reading and saving both go
 * through `call_settings_exchange`, which fills in the path and time limits, sends the request and
 * reduces failures to short codes. The JSON conversions serve both directions: the body of a PUT
 * and the answer to either method.
 */
#include "flags/call_settings.h"

#include <algorithm>
#include <array>

#include "auth/api_client.h"

namespace dorsk::flags {
namespace {

// In the order of `CallMode`, since the conversions use a name's position as the enum's value:
// "psychology" is at 1, as is `Psychology`. A new mode needs its name at the same place.
constexpr std::array<std::string_view, 3> kModeNames{"sales", "psychology", "legacy"};
constexpr const char* kNotSignedIn = "not_signed_in";

Result<CallSettings> call_settings_exchange(auth::Account& account, auth::ApiRequest request) {
  request.path = "/me/settings";
  request.timeout = 8s;
  request.connect_timeout = 4s;
  // A panic inside is reported as "network" too.
  return fail_on_panic("network", [&]() -> Result<CallSettings> {
    // Flattens a failed lookup and an absent session into one empty optional, so both end as
    // "not_signed_in".
    const auto context = account.session_api_context().value_or(std::nullopt);
    if (!context) return fail(kNotSignedIn);
    const auto answer = send_authorised(account, *context, request);
    if (!answer) return fail(is_transport_failure(answer.error()) ? "network" : kNotSignedIn);
    // Comes before the general check, which would pass on the server's own error type instead.
    if (answer->status == 401) return fail(kNotSignedIn);
    if (!answer->is_success()) return fail(answer->error_type().value_or("server"));
    auto settings = answer->body_as<CallSettings>();
    if (!settings) return fail("bad_response");
    return std::move(*settings);
  });
}

}  // namespace

Json to_json(CallMode mode) { return kModeNames.at(static_cast<std::size_t>(mode)); }

Result<> read_json(const Json& json, CallMode& mode) {
  const auto name = std::ranges::find(kModeNames, json.as_string().value_or(""));
  if (name == kModeNames.end()) {
    return fail("unknown variant, expected one of `sales`, `psychology`, `legacy`");
  }
  mode = static_cast<CallMode>(name - kModeNames.begin());
  return {};
}

Json to_json(const CallSettings& settings) {
  return Json::object({{"directions", settings.directions},
                       {"lastScenario", settings.last_scenario},
                       {"onboarded", settings.onboarded},
                       {"mode", settings.mode}});
}

void read_fields(RecordReader& reader, CallSettings& settings) {
  reader.optional("directions", settings.directions);
  reader.optional("lastScenario", settings.last_scenario);
  reader.optional("onboarded", settings.onboarded);
  reader.optional("mode", settings.mode);
}

Result<CallSettings> call_settings_get(auth::Account& account) {
  return call_settings_exchange(account, {.method = "GET"});
}

Result<CallSettings> call_settings_put(auth::Account& account, const CallSettings& settings) {
  return call_settings_exchange(account, {.method = "PUT", .body = to_json(settings)});
}

}  // namespace dorsk::flags
