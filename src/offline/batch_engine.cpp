/*
 * Access, account and language are looked up when an engine is built, not when the builder is
 * made.
 */
#include "offline/batch_engine.h"

namespace dorsk::offline {

BatchEngineBuilder managed_batch_engine(const providers::CloudProviders& providers,
                                        const session::LiveSettings& settings) {
  return [&](const pipeline::RecordingManifest& manifest,
             const std::stop_token& stop) -> CoreResult<std::unique_ptr<OfflineEngine>> {
    const providers::CloudChoice service = TRY(providers.managed_service_access());
    // `catch_up_chunks` turns this error into `SignInNeeded`, which keeps the chunks for their own
    // account.
    if (auth::account_key(service.managed_access->identity) != manifest.account_key) {
      return fail(CoreError::Kind::LoginRequired);
    }
    const std::string language = *settings.language.lock_ignoring_poison();
    return service.create_engine({language, stop});
  };
}

}  // namespace dorsk::offline
