#include "updater/feed.h"

#include <sys/utsname.h>

#include <algorithm>

#include "dorsk/base/json_reader.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"
#include "updater/minisign.h"
#include "updater/version.h"

namespace dorsk::updater {
namespace {

constexpr std::string_view kTarget = "linux";
/// A release is the program alone, about 40 MB today, and it is held in memory until it is
/// installed: six times that leaves room for growth, and keeps a broken or hostile server from
/// taking the memory.
constexpr std::size_t kLargestRelease = std::size_t{256} << 20;

std::string architecture() {
  utsname system{};
  ::uname(&system);
  return system.machine;
}

/// Only over https, since the access token goes along.
Result<net::HttpResponse> get(const net::HttpClient& http, const std::string& url,
                              net::Headers headers, const char* accept,
                              const std::stop_token& stop) {
  if (!url.starts_with("https://")) return fail("the address is not https");
  headers.push_back({"Accept", accept});
  return http.send({.url = url, .headers = std::move(headers), .stall_timeout = 45s, .stop = stop})
      .map_error(&net::HttpError::message);
}

Result<Release> parse_release(const Json& answer) {
  Release release{.mandatory = answer["mandatory"] == true};
  const std::string platform = fmt::format("{}-{}", kTarget, architecture());
  const Json& build = answer.find("platforms") ? answer["platforms"][platform] : answer;
  if (!build.is_object()) return fail("the release has no build for {}", platform);
  RecordReader reader(build);
  reader.required("url", release.url);
  reader.required("signature", release.signature);
  TRY(reader.finish());
  return release;
}

bool names_version(std::string_view trusted_comment, std::string_view version) {
  const std::string named = fmt::format("version:{}", version);
  return std::ranges::any_of(split_white_space(trusted_comment),
                             [&](std::string_view word) { return word == named; });
}

}  // namespace

Result<std::optional<Release>> read_feed_answer(std::string_view body,
                                                std::string_view running_version) {
  const Json answer = TRY(Json::parse(body));
  const std::string_view version = answer["version"].as_string().value_or("");
  if (!TRY(is_newer_version(version, running_version))) return std::nullopt;
  Release release = TRY(parse_release(answer));
  release.version = version.substr(version.starts_with('v') ? 1 : 0);
  return release;
}

Result<std::optional<Release>> find_newer_release(const net::HttpClient& http,
                                                  const FeedAccess& access,
                                                  std::string_view running_version,
                                                  const std::stop_token& stop) {
  const std::string url = fmt::format("{}/releases/{}/{}/{}", trim_end(access.api_base_url, '/'),
                                      kTarget, architecture(), running_version);
  net::Headers headers;
  if (access.access_token) headers.push_back({"authorization", "Bearer " + *access.access_token});
  net::HttpResponse response = TRY(get(http, url, headers, "application/json", stop));
  if (response.status() == 204) return std::nullopt;
  if (!response.is_success()) return fail("the feed answered with status {}", response.status());

  const std::string body = TRY(response.read_all().map_error(&net::HttpError::message));
  std::optional<Release> release = TRY(read_feed_answer(body, running_version));
  if (release) release->headers = std::move(headers);
  return release;
}

Result<std::string> download_release(const net::HttpClient& http, const Release& release,
                                     std::string_view public_key, const ReleaseProgress& progress,
                                     const std::stop_token& stop) {
  if (is_blank(public_key)) return fail("this build has no key to verify updates with");
  net::HttpResponse response =
      TRY(get(http, release.url, release.headers, "application/octet-stream", stop));
  if (!response.is_success()) {
    return fail("Download request failed with status: {}", response.status());
  }
  const auto total = parse_u64(response.header("content-length").value_or(""));
  TRY(response.limit_body(kLargestRelease).map_error(&net::HttpError::message));
  std::string bytes;
  for (;;) {
    const std::string_view chunk = TRY(response.read().map_error(&net::HttpError::message));
    if (chunk.empty()) break;
    progress(bytes.append(chunk).size(), total);
  }
  const std::string comment = TRY(verify_minisign(bytes, release.signature, public_key));
  if (!names_version(comment, release.version)) {
    return fail("the signature is not for version {}", release.version);
  }
  return bytes;
}

}  // namespace dorsk::updater
