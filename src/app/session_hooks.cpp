/*
 * Gives live sessions their way to models, providers, client bindings and notes as a set of
 * callbacks. It runs inside the constructor of `AppState`, before `recording_notes` exists, so it
 * may only capture the reference; members are read when a hook is called.
 */
#include "app/session_hooks.h"

#include "app/app_state.h"

namespace dorsk::app {

session::SessionHooks session_hooks(AppState& state) {
  return {
      .choose_engine = [&](const session::LiveOptions& options,
                           const std::stop_token& stop) -> Result<session::LiveEngineChoice> {
        // Any other name, an empty one included, selects the local engine; only the cloud path
        // takes the stop token.
        if (options.engine != "cloud")
          return session::choose_local_engine(state.models, state.events);
        const providers::CloudChoice cloud = TRY(state.providers.choose_for_live(
            {options.cloud_provider, options.cloud_model, options.params}));
        return session::choose_cloud_engine(cloud, state.events, stop);
      },
      .bind_client = [&](const session::BindRequest& request,
                         const std::stop_token&) { return state.client_bindings.bind(request); },
      .set_note_owner =
          [&](const std::optional<auth::AccountIdentity>& managed_account) {
            // Without a managed account, the owner is whoever is current when the hook runs.
            state.sync_shell.set_note_owner(
                notes::NoteKind::Live,
                managed_account ? managed_account : state.sync_shell.current_owner().get());
          },
      .save_note =
          [&](const session::LiveMeeting& meeting) {
            return state.recording_notes.save_live_note(meeting.id, meeting.meta,
                                                        meeting.started_at_ms);
          },
  };
}

}  // namespace dorsk::app
