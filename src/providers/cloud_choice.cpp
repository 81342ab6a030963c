/*
 * Turns a chosen provider, model and key into a recogniser, either an engine or a socket session.
 */
#include "providers/cloud_choice.h"

namespace dorsk::providers {

bool CloudChoice::is_realtime() const {
  // A model id that is missing from the provider's list counts as not realtime, even if the
  // provider has a realtime protocol.
  const models::CloudModel* model = find_cloud_model(config.provider.models, config.model);
  return model && model->streaming && config.provider.realtime;
}

CoreResult<std::unique_ptr<OfflineEngine>> CloudChoice::create_engine(cloud::EngineUse use) const {
  // Works on a copy, so one choice can make several engines, each with its own use.
  cloud::FileEngineConfig engine = config;
  engine.use = std::move(use);
  return cloud::create_cloud_file_engine(std::move(engine));
}

CoreResult<std::unique_ptr<StreamingSession>> CloudChoice::open_session(
    cloud::ErrorCallback on_error, const std::stop_token& stop) const {
  // `value()` throws on an empty optional, hence the `is_realtime` precondition.
  return cloud::spawn_realtime_session(config.network,
                                       {.protocol = config.provider.realtime.value(),
                                        .model = config.model,
                                        .api_key = config.api_key,
                                        .options = config.options,
                                        .mode = cloud::realtime_mode_of(config.model),
                                        .url = config.provider.realtime_url},
                                       std::move(on_error), stop);
}

}  // namespace dorsk::providers
