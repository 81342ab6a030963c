#include "app/session_hooks.h"

#include "app/app_state.h"

namespace dorsk::app {

session::SessionHooks session_hooks(AppState& state) {
  return {
      .choose_engine =
          [&](const session::LiveOptions& options) -> Result<session::LiveEngineChoice> {
        if (options.engine == "cloud") return fail("no cloud provider selected");
        return session::choose_local_engine(state.models);
      },
      .bind_client = [](const session::BindRequest&,
                        std::stop_token) { return fail("psychology_scope_unknown"); },
      .set_note_owner =
          [&](const std::optional<auth::AccountIdentity>& managed_account) {
            state.sync_shell.set_note_owner(
                notes::NoteKind::Live,
                managed_account ? managed_account : state.account->current_account_identity());
          },
      .save_note =
          [&](const session::LiveMeeting& meeting) {
            return state.recording_notes.save_live_note(meeting.id, meeting.meta,
                                                        meeting.started_at_ms);
          },
  };
}

}  // namespace dorsk::app
