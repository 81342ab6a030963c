/*
 * Brings the application from nothing to a ready state: log, data folder, features, library, then
 * background threads. Any failure after the log step returns an error before background work has
 * started.
 */
#include "app/setup.h"

#include "app/app_state.h"
#include "dorsk/base/file_logger.h"
#include "dorsk/base/log.h"
#include "dorsk/platform/directories.h"
#include "shell/migration_report.h"

namespace dorsk::app {
namespace {

/// Without a folder for it, the application runs without a log file.
void open_log() {
  const auto dir = platform::app_log_dir();
  if (!dir || !platform::create_private_folder(*dir)) return;
  install_logger(std::make_shared<FileLogger>(FileLogger::Config{*dir}));
  Log("app_lib::logging").info("логи пишутся в {}", dir->string());
}

// The change listener is set before the parts that it wakes are started. A change in the library
// then requests both a backfill and a sync pass.
void start_background_work(AppState& state) {
  state.sync_shell.on_change([&] {
    state.backfill.request();
    state.library_sync.request_pass();
  });
  state.library_sync.start([&] {
    state.sessions.transcript().forget_if_released();
    state.files.forget_transcript();
  });
  state.backfill.start();
  state.offline_shell.start();
  state.drafts.start();
  state.embedding_models.start();
}

}  // namespace

Result<std::unique_ptr<AppState>> app_setup(Deployment deployment, shell::HostLink host,
                                            EventBus events) {
  open_log();
  const Path root = TRY(platform::user_data_dir());
  // The clock and the new identity are used before both are moved into the state. The folder must
  // exist by then too, as the constructor reads settings from it.
  shell::MigrationResult identity = shell::migrate_identity(root, deployment.clock->unix_seconds());
  log_migration(identity);
  TRY(platform::create_private_folder(identity.data_dir).map_error(io_error_text));
  auto state = std::make_unique<AppState>(std::move(deployment), std::move(host),
                                          std::move(identity), std::move(events));
  // Opens the current owner's library before any background work can ask for it.
  TRY(state->sync_shell.switch_library(state->sync_shell.current_owner().get()));
  if (state->host.background_work) start_background_work(*state);
  return state;
}

}  // namespace dorsk::app
