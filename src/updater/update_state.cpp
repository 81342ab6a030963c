#include "updater/update_state.h"

#include "dorsk/base/log.h"
#include "dorsk/platform/directories.h"

namespace dorsk::updater {
namespace {

constexpr Log kLog{"app_lib::updater"};

/// For `map_error`: logs the cause and puts `message` in its place.
auto reported_as(const char* message) {
  return [message](const std::string& cause) {
    kLog.error("dorsk: {}: {}", message, cause);
    return std::string(message);
  };
}

/// A signed-in user asks the server that issued the token; anybody else, the selected region's.
Result<FeedAccess> feed_access(const auth::Account& account) {
  const auto session = TRY(account.sessions().load_session());
  FeedAccess access{
      TRY(account.api_base_url(session ? session->region : account.selected_region()))};
  if (session) access.access_token = session->tokens.access;
  return access;
}

}  // namespace

UpdateState::UpdateState(const Deployment& deployment, net::HttpClient http, EventBus events,
                         const auth::Account& account)
    : deployment_(deployment),
      http_(std::move(http)),
      events_(std::move(events)),
      account_(account),
      executable_path_(platform::executable_path()) {}

Result<Json> UpdateState::update_check(const std::stop_token& stop) {
  const auto report = reported_as("Не удалось проверить обновления");
  const FeedAccess access = TRY(feed_access(account_).map_error(report));
  const auto release =
      TRY(find_newer_release(http_, access, deployment_.version, stop).map_error(report));
  if (!release) return Json();
  pending_.set(release);
  return Json::object({{"version", release->version}, {"mandatory", release->mandatory}});
}

Result<std::string> UpdateState::update_download(const std::stop_token& stop) {
  const std::optional<Release> release = pending_.get();
  if (!release) return fail("Обновление не найдено");
  const auto progress = [this](std::uint64_t done, std::optional<std::uint64_t> total) {
    events_.emit_to_frontend("update://progress",
                             Json::object({{"downloaded", done}, {"total", total}}));
  };
  std::string executable =
      TRY(download_release(http_, *release, deployment_.updater_public_key, progress, stop)
              .map_error(reported_as("Не удалось скачать обновление")));
  downloaded_.set(std::make_shared<Download>(Download{release->version, std::move(executable)}));
  return release->version;
}

Result<> UpdateState::update_install(const std::string& version) {
  const auto download = TRY(downloaded(version));
  install_on_exit_ = false;
  return install(*download);
}

Result<> UpdateState::update_install_on_exit(const std::string& version) {
  TRY(downloaded(version));
  install_on_exit_ = true;
  return {};
}

bool UpdateState::install_at_exit() {
  if (!install_on_exit_.exchange(false)) return false;
  // Copied out, so that the file is not written under the lock. After a failure, which is logged,
  // the installed version starts again.
  const std::shared_ptr<const Download> download = *downloaded_.lock_ignoring_poison();
  if (download) (void)install(*download);
  return true;
}

Result<std::shared_ptr<const UpdateState::Download>> UpdateState::downloaded(
    const std::string& version) const {
  auto download = downloaded_.get();
  if (!download || download->version != version) return fail("Обновление не скачано");
  return download;
}

Result<> UpdateState::install(const Download& download) const {
  return executable_path_
      .and_then([&](const Path& path) -> tl::expected<void, std::error_code> {
        return write_file_atomically(path, download.executable, 0777);
      })
      .map_error(io_error_text)
      .map_error(reported_as("Не удалось установить обновление"));
}

}  // namespace dorsk::updater
