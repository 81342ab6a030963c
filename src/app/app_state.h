/*
 * Joins the features into one object by handing earlier members to later ones, as references,
 * shared pointers or parts such as the library of `sync_shell`. The order of declaration is
 * therefore the order of construction, and its reverse the order of destruction: a member moved up
 * may receive something not yet built. Members without an initializer here get theirs from the
 * constructor, at the same place in that order. The session hooks refer back to this object, so it
 * has to stay at one address; `app_setup` creates it on the heap.
 */
#pragma once

#include "auth/account.h"
#include "auth/account_status.h"
#include "auth/browser_login.h"
#include "deployment/deployment.h"
#include "dictation/dictation.h"
#include "dorsk/platform/opener.h"
#include "dorsk/platform/sound.h"
#include "dorsk/speech/bridge.h"
#include "embedding/embedding_models.h"
#include "file_transcription/file_transcriber.h"
#include "flags/feature_flags.h"
#include "frontend/event_bus.h"
#include "models/download_preferences.h"
#include "models/local_models.h"
#include "models/whisper_analyzer.h"
#include "notes/search.h"
#include "offline/batch_engine.h"
#include "offline/offline_shell.h"
#include "providers/cloud_providers.h"
#include "psychology/draft_decisions.h"
#include "psychology/session_bindings.h"
#include "session/live_sessions.h"
#include "shell/host_link.h"
#include "shell/identity_migration.h"
#include "sync/library_sync.h"
#include "updater/update_state.h"

namespace dorsk::app {

/// Every feature's state. Each member may refer to those above it, and guards its own data.
struct AppState {
  /// Reads the settings files; starts no thread.
  AppState(Deployment deployment, shell::HostLink host, shell::MigrationResult identity,
           EventBus events);

  const Deployment deployment;
  const shell::HostLink host;
  const shell::MigrationResult identity;
  // Read from the member `identity`, so it has to stay below it and above the members that take
  // their folders from it.
  const Path data_dir = identity.data_dir;
  const EventBus events;
  const net::HttpClient http;
  const std::shared_ptr<platform::Keychain> keychain = platform::system_keychain();
  const std::shared_ptr<platform::SoundSystem> sound = platform::system_sound();

  // Providers, notes and sync receive this pointer itself, the sign-in, update and draft members a
  // reference to the account behind it.
  const std::shared_ptr<auth::Account> account =
      std::make_shared<auth::Account>(data_dir, deployment, keychain, http);
  updater::UpdateState updates{deployment, http, events, *account};
  auth::BrowserLogin browser_login{*account,
                                   deployment.clock,
                                   events,
                                   {platform::open_url, host.focus_window, host.deep_link_return}};
  auth::AccountStatusCheck account_status{*account};
  flags::FeatureFlags flags{*account, data_dir, deployment.version};

  models::DownloadPreferences downloads;
  models::LocalModels models;
  providers::CloudProviders providers{
      data_dir,
      {http, net::WebSocketClient(deployment.ca_file), deployment.clock},
      keychain,
      account};

  notes::SyncShell sync_shell{data_dir, account};
  notes::NoteSearch search{data_dir, sync_shell};
  notes::EmbeddingBackfill backfill{sync_shell.library()};
  embedding::EmbeddingModels embedding_models{
      data_dir,
      {deployment.hub_url, models.store().downloader, deployment.clock, events},
      providers,
      sync_shell.library(),
      backfill};
  sync::LibrarySync library_sync{sync_shell, backfill, account, deployment.clock, events};

  psychology::PendingDrafts drafts{
      {data_dir / "psychology-drafts", keychain}, *account, deployment.clock, events};
  psychology::DraftDecisions draft_decisions{drafts, *account};
  psychology::SessionBindings client_bindings{drafts, *account};

  // Stays above `sessions`, `offline_shell`, `files` and `dictation`, which receive it while they
  // are built.
  session::LiveSettings live_settings;
  session::LiveSessions sessions;
  // Built from parts of `sessions`, while the `save_note` hook of `sessions` leads back to this
  // member. So no meeting may be saved before construction has come this far, nor once this member
  // is destroyed; `Application` ends the live session before it releases the state.
  offline::RecordingNotes recording_notes{sync_shell, sessions.transcript(), sessions.recordings(),
                                          events};
  offline::OfflineShell offline_shell{{*account, sync_shell, sessions.recordings(), recording_notes,
                                       offline::managed_batch_engine(providers, live_settings),
                                       deployment.clock, events}};

  file_transcription::FileTranscriber files;
  dictation::Dictation dictation{platform::system_desktop_input(), *sound, live_settings, sessions,
                                 *deployment.clock};

  /// Last, so that it goes first: then nothing above waits for a recognition to end.
  speech::SpeechBridge speech_bridge{models::whisper_analyzers(models.store())};
};

}  // namespace dorsk::app
