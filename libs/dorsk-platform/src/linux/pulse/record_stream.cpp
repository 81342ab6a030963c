#include "linux/pulse/record_stream.h"

#include <cstring>

namespace dorsk::platform::pulse {
namespace {

/// For a request whose outcome changes nothing here.
void forget(pa_operation* request) {
  if (request) pa_operation_unref(request);
}

}  // namespace

RecordStream::RecordStream(Connection connection, InputDevice device, CaptureCallbacks callbacks)
    : connection_(std::move(connection)),
      device_(std::move(device)),
      callbacks_(std::move(callbacks)),
      block_size_(std::size_t{device_.sample_rate} / 100 * device_.channels) {}

Result<void, CaptureError> RecordStream::start(std::stop_token stop) {
  if (auto built = build(); !built) {
    return fail(CaptureError{CaptureError::Step::Build, built.error()});
  }
  if (auto attached = attach(std::move(stop)); !attached) {
    return fail(CaptureError{CaptureError::Step::Start, attached.error()});
  }
  if (follows_default()) follow_default();
  thread_ = Thread("capture", [this](std::stop_token stop) { record(std::move(stop)); });
  return {};
}

Result<> RecordStream::build() {
  if (block_size_ == 0 || device_.channels > PA_CHANNELS_MAX) return fail("unsupported format");
  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, device_.sample_rate,
                              static_cast<std::uint8_t>(device_.channels)};
  pa_channel_map map;
  pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);

  // The server remembers a volume and a device under this key; one stream's are not the other's.
  const char* title = device_.id == kDefaultMonitor ? "Meeting audio" : "Microphone";
  const CHandle<pa_proplist, pa_proplist_free> properties(pa_proplist_new());
  pa_proplist_setf(properties.get(), "module-stream-restore.id", "Tallowick: %s", title);

  stream_.reset(
      pa_stream_new_with_proplist(connection_.context(), title, &format, &map, properties.get()));
  if (!stream_) return fail(connection_.last_error());
  return {};
}

Result<> RecordStream::attach(std::stop_token stop) {
  constexpr auto kServerDecides = static_cast<std::uint32_t>(-1);
  const pa_buffer_attr buffers{kServerDecides, kServerDecides, kServerDecides, kServerDecides,
                               static_cast<std::uint32_t>(block_size_ * sizeof(float))};
  unsigned flags = PA_STREAM_ADJUST_LATENCY;
  // A device that the user named is never swapped for another, and its channels come as they are.
  if (!follows_default()) flags |= PA_STREAM_DONT_MOVE | PA_STREAM_NO_REMAP_CHANNELS;
  if (pa_stream_connect_record(stream_.get(), device_.id.c_str(), &buffers,
                               static_cast<pa_stream_flags_t>(flags)) < 0) {
    return fail(connection_.last_error());
  }
  TRY(connection_.run_until(
      [&] { return pa_stream_get_state(stream_.get()) != PA_STREAM_CREATING; }, std::move(stop)));
  if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY) return fail(connection_.last_error());
  return {};
}

bool RecordStream::follows_default() const {
  return device_.id == kDefaultSource || device_.id == kDefaultMonitor;
}

/// A headset connected in mid-call becomes the default, and the recording has to go with it.
void RecordStream::follow_default() {
  pa_context_set_subscribe_callback(
      connection_.context(),
      [](pa_context* context, pa_subscription_event_type_t, std::uint32_t, void* user) {
        const auto& self = *static_cast<RecordStream*>(user);
        forget(pa_context_move_source_output_by_name(context,
                                                     pa_stream_get_index(self.stream_.get()),
                                                     self.device_.id.c_str(), nullptr, nullptr));
      },
      this);
  forget(
      pa_context_subscribe(connection_.context(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
}

void RecordStream::record(std::stop_token stop) {
  const auto ended = catch_panic([&] {
    return connection_.run_until(
        [&] {
          read_available();
          return pa_stream_get_state(stream_.get()) != PA_STREAM_READY;
        },
        stop);
  });
  if (!stop.stop_requested()) callbacks_.on_error(ended ? connection_.last_error() : ended.error());
}

void RecordStream::read_available() {
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (pa_stream_peek(stream_.get(), &data, &bytes) == 0 && bytes > 0) {
    const std::size_t held = pending_.size();
    const std::size_t count = bytes / sizeof(float);
    pending_.resize(held + count);  // A hole in the stream has no data, and stays silent.
    if (data && !stands_in_for_microphone()) {
      std::memcpy(pending_.data() + held, data, count * sizeof(float));
    }
    pa_stream_drop(stream_.get());
  }
  std::span<const float> rest = pending_;
  for (; rest.size() >= block_size_; rest = rest.subspan(block_size_)) {
    callbacks_.on_samples(rest.first(block_size_));
  }
  pending_.erase(pending_.begin(), pending_.end() - std::ssize(rest));
}

/// With the last microphone unplugged, the server falls back on an output's monitor. What the
/// machine plays must not pass for the user's voice.
bool RecordStream::stands_in_for_microphone() const {
  const char* source = pa_stream_get_device_name(stream_.get());
  return device_.id == kDefaultSource && source && std::string_view(source).ends_with(".monitor");
}

}  // namespace dorsk::platform::pulse
