/*
 * Copies the user's choices into a snapshot for one session, and refuses when the chosen speaker
 * model has no installed directory.
 */
#include "session/live_settings.h"

#include "dorsk/base/log.h"
#include "dorsk/models/store.h"
#include "models/stage_builder.h"

namespace dorsk::session {

Result<LiveSettingsSnapshot> snapshot_settings(const LiveSettings& settings,
                                               const Path& models_dir) {
  const auto denoiser = settings.denoiser.get();
  // The id only decides whether to warn: any other choice still turns `denoise` on below, and just
  // an absent choice leaves it off.
  if (denoiser && denoiser != models::kRnnoiseId) {
    kAppLog.warn("dorsk: '{}' is an offline denoiser unsuitable for live — using RNNoise",
                 *denoiser);
  }
  // Stays empty when no speaker model is chosen, which is no error.
  std::optional<Path> diarization_model_dir;
  if (const auto model = settings.diarization_model.get()) {
    diarization_model_dir = models::installed_model_dir(models_dir, *model);
    if (!diarization_model_dir) return fail("speaker model '{}' is not downloaded yet", *model);
  }
  return LiveSettingsSnapshot{.language = settings.language.get(),
                              .denoise = denoiser.has_value(),
                              .diarization_model_dir = std::move(diarization_model_dir),
                              .decoding = settings.decoding.get()};
}

}  // namespace dorsk::session
