/*
 * Downloads a file into a partial file that later tries can resume. Each round walks the candidate
 * addresses, the original and perhaps a mirror, and makes one Attempt at each; the attempts share
 * the partial file, so one can continue where another stopped. The first success ends the download
 * and, for hub addresses, records which route worked so that later downloads can try it first.
 * Failures lead to another round after a growing pause, except that an oversized file ends the
 * download at once.
 */
#include "dorsk/models/downloader.h"

#include <algorithm>

#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk::models {
namespace {

CoreResult<net::Proxy> proxy_of(const DownloadSettings& settings) {
  if (settings.proxy_mode == ProxyMode::Direct) return net::Proxy();
  if (settings.proxy_mode == ProxyMode::System) return net::Proxy::from_environment();
  auto proxy = net::Proxy::parse(settings.proxy_url);
  if (!proxy) return model_failure("invalid proxy URL: {}", proxy.error());
  return *proxy;
}

/// One try at one address.
class Attempt {
 public:
  // The path and the callback are held by reference and must outlive the attempt. The size on disk
  // is read once, here, so a fresh Attempt is needed per address to count the bytes an earlier one
  // added.
  Attempt(const Path& part_path, std::uint64_t max_bytes, const Downloader::Progress& progress)
      : part_path_(part_path),
        max_bytes_(max_bytes),
        progress_(progress),
        have_(size_of_file(part_path).value_or(0)) {}

  /// Whether the file would have grown past its limit. Its partial file is gone then.
  bool too_large() const { return too_large_; }

  // The request is taken by value, so the Range header added here does not carry over to the next
  // address.
  CoreResult<> run(const net::HttpClient& http, net::HttpRequest request) {
    if (have_ > 0) request.headers.push_back({"Range", fmt::format("bytes={}-", have_)});
    auto response = http.send(request);
    if (!response) return model_failure("{}", response.error().message);
    if (response->is_success()) {
      CoreResult<> saved = save_body(*response, request.url);
      if (too_large_) (void)remove_file(part_path_);
      return saved;
    }
    if (response->status() == 416 && have_ > 0) return settle_refused_range(*response);
    return model_failure(
        "{}: status code {}{}", response->url(), response->status(),
        response->url() == request.url ? "" : fmt::format(" (redirected from {})", request.url));
  }

 private:
  CoreResult<> save_body(net::HttpResponse& response, std::string_view address) {
    // A server may ignore Range and answer 200 with the whole file; resume is then false and the
    // file is truncated and written from the start.
    const bool resume = have_ > 0 && response.status() == 206;
    // Appending a range that starts elsewhere would corrupt the file, so the reply must begin at
    // exactly the byte asked for.
    if (resume && !response.header("content-range")
                       .value_or("")
                       .starts_with(fmt::format("bytes {}-", have_))) {
      return model_failure("server returned an invalid Content-Range");
    }
    const std::uint64_t kept = resume ? have_ : 0;
    // The limit covers the whole file: with max_bytes_ 1000 and 400 bytes kept, the body may bring
    // 600. The min stops the unsigned subtraction from wrapping when the kept part is already over
    // the limit.
    if (!response.limit_body(max_bytes_ - std::min(kept, max_bytes_))) return refuse(address);
    const File file =
        TRY(File::open(part_path_, resume ? File::Mode::Append : File::Mode::Truncate));
    const auto expected = parse_u64(response.header("content-length").value_or(""));

    for (std::uint64_t received = 0;;) {
      // Reported before each read, so a resumed download shows its kept bytes at once and the last
      // chunk is counted before the end is seen.
      progress_(kept + received);
      const auto bytes = response.read();
      if (!bytes && bytes.error().kind == net::HttpError::Kind::TooLarge) return refuse(address);
      if (!bytes && expected && bytes.error().kind == net::HttpError::Kind::Truncated) {
        return model_failure("truncated response ({} of {} bytes)", received, *expected);
      }
      if (!bytes) return io_failure("{}", bytes.error().message);
      if (bytes->empty()) return {};
      TRY(file.write_all(*bytes));
      received += bytes->size();
    }
  }

  /// Names the address asked for: the one redirected to may carry a signature in its query.
  CoreResult<> refuse(std::string_view address) {
    too_large_ = true;
    return model_failure("download of {} exceeds its expected size of {} bytes", address,
                         max_bytes_);
  }

  /// Either the file is complete, or what is here belongs to another version of it.
  CoreResult<> settle_refused_range(const net::HttpResponse& response) {
    const std::string_view range = response.header("content-range").value_or("");
    if (contains(range, '/') && parse_u64(range.substr(range.find('/') + 1)) == have_) {
      progress_(have_);
      return {};
    }
    // Emptying the file lets the next attempt start from byte 0 instead of asking for the same
    // refused range again.
    TRY(write_file(part_path_, ""));
    return model_failure("server rejected resume at byte {}", have_);
  }

  const Path& part_path_;
  std::uint64_t max_bytes_;
  const Downloader::Progress& progress_;
  std::uint64_t have_;
  bool too_large_ = false;
};

// Doubles from 300 ms: 300, 600, 1200, 2400, then 4800 for round 4 and beyond, as min caps the
// shift.
Duration pause_after(int round) { return 300ms * (1 << std::min(round, 4)); }

}  // namespace

std::uint64_t download_limit(std::uint64_t stated_size) {
  // An eighth of a file of a few kilobytes would leave it no room at all.
  constexpr std::uint64_t kSlack = std::uint64_t{1} << 20;
  // For a stated 8 MiB this allows 8 + 1 + 1 = 10 MiB.
  return stated_size + stated_size / 8 + kSlack;
}

HubDownloader::HubDownloader(std::string_view hub_url,
                             std::shared_ptr<SharedDownloadSettings> settings, net::HttpClient http,
                             std::shared_ptr<const Clock> clock)
    : hub_prefix_(fmt::format("{}/", hub_url)),
      settings_(std::move(settings)),
      http_(std::move(http)),
      clock_(std::move(clock)) {}

CoreResult<> HubDownloader::download_with_resume(const std::string& url, const Path& part_path,
                                                 std::uint64_t max_bytes, const Progress& progress,
                                                 std::stop_token stop) const {
  // One snapshot serves the whole download, so a settings change midway does not mix old and new
  // values.
  const SharedDownloadSettings::Current current = settings_->current();
  const DownloadSettings& settings = current.settings;
  net::HttpRequest request{
      .headers = {{"User-Agent", "Dorsk/0.0.0"}, {"Accept-Encoding", "identity"}},
      .connect_timeout = settings.connect_timeout,
      .stall_timeout = settings.read_timeout,
      .max_redirects = 10,
      .stop = stop};
  request.proxy = TRY(proxy_of(settings));

  std::vector<std::string> failures;
  for (int round = 0; round < settings.retry_rounds; ++round) {
    if (round > 0 && !clock_->sleep_for(pause_after(round - 1), stop)) {
      return model_failure("download cancelled; partial data was kept for retry");
    }
    // Keeps just the latest round's failures, so the final message has one entry per address
    // instead of one per try.
    failures.clear();
    for (const std::string& address : candidates(url, current)) {
      request.url = address;
      Attempt attempt(part_path, max_bytes, progress);
      CoreResult<> outcome = attempt.run(http_, request);
      // Another try would only fetch and throw away as much again.
      if (attempt.too_large()) return outcome;
      if (outcome && url.starts_with(hub_prefix_)) {
        settings_->prefer(address == url ? DownloadRoute::OwnAddress : DownloadRoute::Mirror);
      }
      if (outcome) return {};
      failures.push_back(fmt::format("{}: {}", address, format_core_error(outcome.error())));
    }
  }
  return model_failure("download failed after {} retry rounds; partial data was kept for retry. {}",
                       settings.retry_rounds, join(failures, " | "));
}

// Addresses outside the hub have no mirror and are tried alone, as are all addresses when the
// source is Official. Otherwise both are returned, and the source or the remembered route decides
// merely which goes first.
std::vector<std::string> HubDownloader::candidates(
    const std::string& url, const SharedDownloadSettings::Current& current) const {
  const DownloadSource source = current.settings.source;
  if (!url.starts_with(hub_prefix_) || source == DownloadSource::Official) return {url};
  const std::string mirrored =
      fmt::format("{}/{}", current.settings.mirror_url, url.substr(hub_prefix_.size()));
  // A mirror set to the hub itself would have the same address tried twice per round.
  if (mirrored == url) return {url};
  if (source == DownloadSource::Mirror || current.preferred_route == DownloadRoute::Mirror) {
    return {mirrored, url};
  }
  return {url, mirrored};
}

}  // namespace dorsk::models
