#include "dorsk/base/text.h"
#include "linux/pulse/record_stream.h"

namespace dorsk::platform {
namespace pulse {
namespace {

struct Source {
  InputDevice device;
  bool is_monitor;
};

Source describe(const pa_source_info& info) {
  // At a rate such as 22,050 Hz, 10 ms are no whole number of samples; the server converts it.
  const std::uint32_t rate = info.sample_spec.rate % 100 == 0 ? info.sample_spec.rate : 48000;
  return {{info.name, to_valid_utf8(info.description ? info.description : ""), rate,
           info.sample_spec.channels},
          info.monitor_of_sink != PA_INVALID_INDEX};
}

/// The source of that name if there is one, or all when no name is given.
Result<std::vector<Source>> query_sources(std::optional<std::string> name, std::stop_token stop) {
  struct Answer {
    std::vector<Source> sources;
    bool refused = false;
  } answer;
  const pa_source_info_cb_t collect = [](pa_context* context, const pa_source_info* info, int end,
                                         void* user) {
    auto& answer = *static_cast<Answer*>(user);
    if (info) answer.sources.push_back(describe(*info));
    answer.refused = end < 0 && pa_context_errno(context) != PA_ERR_NOENTITY;
  };

  Connection connection = TRY(Connection::open(stop));
  pa_context* context = connection.context();
  TRY(connection.await(
      name ? pa_context_get_source_info_by_name(context, name->c_str(), collect, &answer)
           : pa_context_get_source_info_list(context, collect, &answer),
      stop));
  if (answer.refused) return fail(connection.last_error());
  return std::move(answer.sources);
}

Result<std::optional<InputDevice>> find_default(std::string_view alias, std::stop_token stop) {
  for (Source& source : TRY(query_sources(std::string(alias), std::move(stop)))) {
    // On a machine without a microphone, the server's default source is a monitor.
    if (source.is_monitor != (alias == kDefaultMonitor)) continue;
    source.device.id = alias;
    return std::move(source.device);
  }
  return std::nullopt;
}

class PulseSoundSystem final : public SoundSystem {
 public:
  Result<std::vector<InputDevice>> input_devices(std::stop_token stop) override {
    std::vector<InputDevice> devices;
    for (Source& source : TRY(query_sources(std::nullopt, std::move(stop)))) {
      if (!source.is_monitor) devices.push_back(std::move(source.device));
    }
    return devices;
  }

  Result<std::optional<InputDevice>> default_input(std::stop_token stop) override {
    return find_default(kDefaultSource, std::move(stop));
  }

  Result<std::optional<InputDevice>> playback_monitor(std::stop_token stop) override {
    return find_default(kDefaultMonitor, std::move(stop));
  }

  Result<std::unique_ptr<CaptureStream>, CaptureError> capture(const InputDevice& device,
                                                               CaptureCallbacks callbacks,
                                                               std::stop_token stop) override {
    auto connection = Connection::open(stop);
    if (!connection) return fail(CaptureError{CaptureError::Step::Build, connection.error()});
    auto stream =
        std::make_unique<RecordStream>(std::move(*connection), device, std::move(callbacks));
    TRY(stream->start(std::move(stop)));
    return stream;
  }
};

}  // namespace
}  // namespace pulse

std::shared_ptr<SoundSystem> system_sound() { return std::make_shared<pulse::PulseSoundSystem>(); }

}  // namespace dorsk::platform
