/*
 * Gets the remote configuration of the signed-in account and falls back on that account's cache
 * file when the request yields none. The server's answer and the cached document pass the same
 * check of version and shape. The result carries its source, so the front end can tell a fresh
 * configuration from a recalled one.
 */
#include "flags/feature_flags.h"

#include <array>

#include "auth/api_client.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/settings_file.h"

namespace dorsk::flags {
namespace {

// A document of another version counts as absent, so changing this also disqualifies the existing
// cache files until the next successful fetch.
constexpr std::string_view kConfigVersion = "1";

/// The server's answer and the cache file have the same form.
std::optional<Json> extract_remote_config(const std::optional<Json>& document) {
  if (!document || (*document)["configVersion"].as_string() != kConfigVersion) return std::nullopt;
  const Json& config = (*document)["config"];
  if (!config.is_object()) return std::nullopt;
  return config.sorted();
}

}  // namespace

Json to_json(const Flags& flags) {
  // In the order of `FlagsSource`, whose value is the index: `Stale` is 3 and gives "stale".
  constexpr std::array kSources{"server", "cache", "none", "stale"};
  return Json::object(
      {{"config", flags.config}, {"source", kSources.at(static_cast<std::size_t>(flags.source))}});
}

FeatureFlags::FeatureFlags(auth::Account& account, Path data_dir, std::string app_version)
    : account_(account), data_dir_(std::move(data_dir)), app_version_(std::move(app_version)) {}

Flags FeatureFlags::config_flags(const std::string& locale) const {
  // A panic gives the same result as having nothing: source `None` and an empty object.
  return catch_panic([&] { return fetch_or_recall(locale); }).value_or(Flags{});
}

Flags FeatureFlags::fetch_or_recall(const std::string& locale) const {
  const auto context = account_.session_api_context().value_or(std::nullopt);
  const auto identity = context ? context->identity() : std::nullopt;
  if (!identity) return {};

  const auto fetched = fetch_remote_config(*context, locale);
  // Checked before the cache is touched, so an answer is neither saved nor returned once another
  // account has signed in.
  if (account_.current_account_identity() != identity) return {FlagsSource::Stale};

  const Path cache = data_dir_ / fmt::format("flags-{}.json", account_key(*identity));
  if (fetched) {
    // Needs the version beside the configuration, or `extract_remote_config` would refuse the file
    // later. A failed write costs only the fallback.
    const Json document = Json::object({{"config", *fetched}, {"configVersion", kConfigVersion}});
    (void)write_file_atomically(cache, document.dump());
    return {FlagsSource::Server, *fetched};
  }
  const auto cached = extract_remote_config(read_json_setting<Json>(cache));
  return cached ? Flags{FlagsSource::Cache, *cached} : Flags{};
}

std::optional<Json> FeatureFlags::fetch_remote_config(const auth::ApiContext& context,
                                                      const std::string& locale) const {
  // "macos" is the protocol's only name for the desktop application, on any system.
  const auth::ApiRequest request{
      .path = fmt::format("/config?app_version={}&os=macos&locale={}", percent_encode(app_version_),
                          percent_encode(locale)),
      .timeout = 8s,
      .connect_timeout = 4s};
  const auto answer = send_authorised(account_, context, request);
  if (!answer || !answer->is_success()) return std::nullopt;
  return extract_remote_config(answer->body);
}

}  // namespace dorsk::flags
