/*
 * Converts download settings between their text form, used for JSON, and the typed form the
 * downloader works with. Incoming text is parsed by name, trimmed and then validated, so a caller
 * gets either usable settings or an error; the way back looks the names up by enumerator value.
 */
#include "dorsk/models/download_settings.h"

#include <algorithm>
#include <array>

#include "dorsk/base/text.h"
#include "dorsk/net/proxy.h"

namespace dorsk::models {
namespace {

// In the order of the enumerators.
using Names = std::array<std::string_view, 3>;
constexpr Names kSourceNames = {"auto", "official", "mirror"};
constexpr Names kProxyModeNames = {"system", "direct", "custom"};

// The position found becomes the enumerator's value: "mirror" is at index 2 and yields the
// enumerator numbered 2. Matching is exact, including case.
template <class Enum>
Result<Enum> parse_name(const Names& names, std::string_view name, std::string_view what) {
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return fail("unknown {}: {}", what, name);
  return static_cast<Enum>(found - names.begin());
}

}  // namespace

void read_fields(RecordReader& reader, DownloadSettingsDto& dto) {
  reader.required("source", dto.source);
  reader.required("mirrorUrl", dto.mirror_url);
  reader.required("proxyMode", dto.proxy_mode);
  reader.required("proxyUrl", dto.proxy_url);
}

Json to_json(const DownloadSettingsDto& dto) {
  return Json::object({{"source", dto.source},
                       {"mirrorUrl", dto.mirror_url},
                       {"proxyMode", dto.proxy_mode},
                       {"proxyUrl", dto.proxy_url}});
}

Result<DownloadSettings> download_settings_from_dto(const DownloadSettingsDto& dto) {
  DownloadSettings settings;
  settings.source = TRY(parse_name<DownloadSource>(kSourceNames, dto.source, "download source"));
  settings.proxy_mode = TRY(parse_name<ProxyMode>(kProxyModeNames, dto.proxy_mode, "proxy mode"));
  // The downloader joins this to a path with its own '/', so a trailing one would be doubled.
  settings.mirror_url = trim_end(trim(dto.mirror_url), '/');
  settings.proxy_url = trim(dto.proxy_url);
  // Runs after trimming, so the checks see the values that will be stored.
  TRY(validate_download_settings(settings).map_error(format_core_error));
  return settings;
}

DownloadSettingsDto download_settings_to_dto(const DownloadSettings& settings) {
  return {std::string(kSourceNames[static_cast<std::size_t>(settings.source)]), settings.mirror_url,
          std::string(kProxyModeNames[static_cast<std::size_t>(settings.proxy_mode)]),
          settings.proxy_url};
}

// The mirror address is checked whatever the source, but the proxy address only in custom mode, so
// a stale one does not block the other modes. Zero timeouts or rounds are refused; with no rounds
// the download loop would not run.
CoreResult<> validate_download_settings(const DownloadSettings& settings) {
  if (!settings.mirror_url.starts_with("https://")) {
    return model_failure("model mirror must use an https:// URL");
  }
  if (settings.proxy_mode == ProxyMode::Custom) {
    if (is_blank(settings.proxy_url)) {
      return model_failure("enter an HTTP or SOCKS proxy URL for custom proxy mode");
    }
    if (const auto proxy = net::Proxy::parse(settings.proxy_url); !proxy) {
      return model_failure("invalid proxy URL: {}", proxy.error());
    }
  }
  if (settings.connect_timeout == 0s || settings.read_timeout == 0s || settings.retry_rounds == 0) {
    return model_failure("download timeouts and retry count must be greater than zero");
  }
  return {};
}

}  // namespace dorsk::models
