#pragma once

#include <functional>

#include "dorsk/base/clock.h"
#include "dorsk/models/download_settings.h"
#include "dorsk/net/http.h"

namespace dorsk::models {

/// The most bytes a download of a file whose size a catalogue states may bring. Stated sizes are
/// floors: a republished file may grow by a little, but a broken or hostile server must not be
/// able to fill the disk.
std::uint64_t download_limit(std::uint64_t stated_size);

/// Fetches a file into a partial file, continuing whatever that holds. The partial file stays
/// after a failure; checking and renaming it, and keeping other writers away, is the caller's job.
/// The one exception is a file that would grow past `max_bytes`: it is refused, as soon as the
/// server announces or sends too much, without another try, and its partial file is deleted.
class Downloader {
 public:
  /// Told how many bytes of the file are on disk.
  using Progress = std::function<void(std::uint64_t)>;

  virtual ~Downloader() = default;

  virtual CoreResult<> download_with_resume(const std::string& url, const Path& part_path,
                                            std::uint64_t max_bytes, const Progress& progress,
                                            std::stop_token stop) const = 0;

  CoreResult<> download_without_progress(const std::string& url, const Path& part_path,
                                         std::uint64_t max_bytes, std::stop_token stop) const {
    return download_with_resume(
        url, part_path, max_bytes, [](std::uint64_t) {}, std::move(stop));
  }
};

/// Retries in rounds, and tries files of the model hub on its mirror too, starting with whichever
/// worked last. Safe to call from several threads.
class HubDownloader final : public Downloader {
 public:
  HubDownloader(std::string_view hub_url, std::shared_ptr<SharedDownloadSettings> settings,
                net::HttpClient http, std::shared_ptr<const Clock> clock);

  CoreResult<> download_with_resume(const std::string& url, const Path& part_path,
                                    std::uint64_t max_bytes, const Progress& progress,
                                    std::stop_token stop) const override;

 private:
  std::vector<std::string> candidates(const std::string& url,
                                      const SharedDownloadSettings::Current& current) const;

  std::string hub_prefix_;
  std::shared_ptr<SharedDownloadSettings> settings_;
  net::HttpClient http_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace dorsk::models
