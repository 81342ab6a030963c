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
      .set_note_owner = [](const std::optional<auth::AccountIdentity>&) {},
      .save_note = [](const session::LiveMeeting&) { return Result<>(); },
  };
}

}  // namespace dorsk::app
