/*
 * Connects the groups of commands to the members of `AppState` they work on. `Application` calls
 * it once the state is complete and gives the table to its dispatcher. Some of what is registered
 * refers to the state itself, so the state has to outlive the table: `Application` declares
 * `state_` before `dispatcher_`, and so destroys it after.
 */
#include "app/command_wiring.h"

#include "app/app_state.h"
#include "commands/account_commands.h"
#include "commands/assist_commands.h"
#include "commands/chat_commands.h"
#include "commands/dictation_commands.h"
#include "commands/embedding_commands.h"
#include "commands/export_commands.h"
#include "commands/file_commands.h"
#include "commands/kb_commands.h"
#include "commands/library_commands.h"
#include "commands/model_commands.h"
#include "commands/provider_commands.h"
#include "commands/psychology_commands.h"
#include "commands/session_commands.h"
#include "commands/shell_commands.h"
#include "commands/sync_commands.h"
#include "commands/update_commands.h"

namespace dorsk::app {
namespace {

/// Everything that an account owns on this machine.
std::vector<auth::LocalDataPurge> local_data_purges(AppState& state) {
  // The functions capture the `AppState` itself by reference, so they stay usable after this call
  // returns, for as long as the state exists. Each takes the key of one account and reaches a
  // different store: the synced library, the recordings on disk and the drafts. The last one
  // reduces its result to success or failure, which drops the error's text.
  return {
      [&](const std::string& key) { return state.library_sync.forget_deleted_account(key); },
      [&](const std::string& key) {
        return offline::purge_account_recordings(state.sessions.recordings().spool_root(), key);
      },
      [&](const std::string& key) { return state.drafts.purge_account_drafts(key).has_value(); },
  };
}

}  // namespace

commands::CommandTable build_command_table(AppState& state) {
  commands::CommandTable table;
  // The models folder is passed as it is now, but the library's path as a function, so that it is
  // looked up when asked for and not fixed while the table is built.
  add_shell_commands(table, state.host, state.identity, state.models.store().models_dir,
                     [&] { return state.sync_shell.library_db_path(); });
  add_update_commands(table, state.updates, state.host.exit);
  add_model_commands(table, state.models, state.downloads);
  add_provider_commands(table, state.providers);
  add_session_commands(table, state.sessions);
  add_live_setting_commands(table, state.live_settings);
  add_device_commands(table, *state.sound);
  add_file_commands(table, state.files);
  add_dictation_commands(table, state.dictation);
  add_sign_in_commands(table, *state.account, state.browser_login);
  add_account_commands(table, *state.account, state.browser_login, state.account_status,
                       local_data_purges(state));
  add_server_settings_commands(table, *state.account, state.flags);
  add_export_commands(table, state.sessions.transcript(), state.files);
  add_save_command(table, state.sync_shell, state.sessions.transcript(), state.recording_notes,
                   state.files);
  add_note_commands(table, state.sync_shell);
  add_search_commands(table, state.search);
  add_embedding_commands(table, state.embedding_models);
  add_sync_commands(table, state.library_sync);
  add_llm_commands(table, state.providers, state.events);
  add_realtime_assist_commands(table, state.sessions, state.providers, state.events);
  add_chat_commands(table, *state.account, state.sync_shell);
  add_kb_commands(table, *state.account);
  add_practice_commands(table, *state.account);
  add_draft_commands(table, state.client_bindings, state.drafts, state.draft_decisions);
  return table;
}

}  // namespace dorsk::app
