#include "embedding/model_download.h"

#include "dorsk/base/thread.h"
#include "dorsk/models/catalog.h"
#include "models/progress_emitter.h"

namespace dorsk::embedding {
namespace {

/// The table gives no file's size. The largest file on offer, the weights of E5 large, holds about
/// 2.2 GB; more than twice that leaves room for a republished file, and still keeps a broken
/// server from filling the disk.
constexpr std::uint64_t kLargestModelFile = std::uint64_t{5} << 30;

/// Links are not followed, and what cannot be read counts as nothing.
std::uint64_t directory_size(const Path& dir) {
  std::uint64_t size = 0;
  for (const Path& entry : list_folder(dir).value_or(std::vector<Path>{})) {
    std::error_code unreadable;
    size += is_directory(symlink_status(entry, unreadable)) ? directory_size(entry)
                                                            : size_of_file(entry).value_or(0);
  }
  return size;
}

CoreResult<> fetch_file(const models::Downloader& downloader, const std::string& url,
                        const Path& path, const std::stop_token& stop) {
  if (is_file(path)) return {};
  TRY(create_folder(path.parent_path()));
  const Path part = Path(path) += ".part";
  TRY(downloader.download_without_progress(url, part, kLargestModelFile, stop));
  TRY(commit_file(part, path));
  return {};
}

}  // namespace

Result<> ModelDownload::run(const embed::EmbeddingModelSpec& model, const Path& dir,
                            const std::stop_token& stop) const {
  const std::uint64_t total = model.size_mb * 1024 * 1024;
  const auto report = [&](std::uint64_t bytes) {
    events.emit_to_frontend(
        "embed-download://progress",
        models::DownloadProgress{std::string(model.id), std::min(bytes, total), total});
  };
  {
    const Thread watcher("embed-progress", [&](std::stop_token done) {
      do report(directory_size(dir));
      while (clock->sleep_for(200ms, done));
    });
    for (const std::string_view name : model.files()) {
      const std::string url = models::hub_file_url(hub_url, model.repo, name);
      TRY(fetch_file(*downloader, url, dir / name, stop).map_error(format_core_error));
    }
  }
  report(total);
  (void)write_file(dir / ".ready", "");
  return {};
}

}  // namespace dorsk::embedding
