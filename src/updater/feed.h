#pragma once

#include "dorsk/net/http.h"

namespace dorsk::updater {

/// Where to ask for updates, and as whom.
struct FeedAccess {
  std::string api_base_url;
  std::optional<std::string> access_token;
};

struct Release {
  std::string version;
  bool mandatory = false;
  std::string url;
  std::string signature;
  net::Headers headers;  ///< Of the feed's request; the download sends them too.
};

/// What the feed has said, as JSON: none when it offers nothing newer than `running_version`. The
/// release has no headers yet.
Result<std::optional<Release>> read_feed_answer(std::string_view body,
                                                std::string_view running_version);

/// None when the feed has nothing newer than `running_version`.
Result<std::optional<Release>> find_newer_release(const net::HttpClient& http,
                                                  const FeedAccess& access,
                                                  std::string_view running_version,
                                                  const std::stop_token& stop);

/// Told the bytes so far, and the announced total if there is one.
using ReleaseProgress = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

/// The new executable, only if `public_key` has signed it as this very version, with the word
/// `version:X.Y.Z` in the trusted comment: a signature alone would let a feed pass an old, flawed
/// release off as a new one.
Result<std::string> download_release(const net::HttpClient& http, const Release& release,
                                     std::string_view public_key, const ReleaseProgress& progress,
                                     const std::stop_token& stop);

}  // namespace dorsk::updater
