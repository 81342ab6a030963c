/*
 * Registers the commands for the live session, its settings and the sound devices. Starting and
 * stopping are tasks in one lane, while the state, the position and the settings are quick and so
 * stay within reach during a slow start or stop. The handlers hold references, so the sessions,
 * settings and sound system must outlive the table.
 */
#include "commands/session_commands.h"

#include "dorsk/audio/microphone.h"

namespace dorsk::commands {

using Choice = std::optional<std::string>;

void add_session_commands(CommandTable& table, session::LiveSessions& sessions) {
  table.task("start_session", Lane::LiveSession, {"options"},
             [&](const session::LiveOptions& options, const std::stop_token& stop) {
               return sessions.start_session(options, stop);
             });
  // Shares the lane of `start_session`: a stop sent during a start runs after that start has
  // returned, and a start sent next waits for the stop.
  table.task("stop_session", Lane::LiveSession, {}, [&] { return sessions.end_live_session(); });
  table.quick("live_state", {}, [&] { return sessions.live_state(); });
  table.quick("live_audio_position", {}, [&] { return sessions.live_audio_position(); });
  table.quick("set_stream_muted", {"kind", "muted"}, [&](const std::string& kind, bool muted) {
    return sessions.set_stream_muted(kind, muted);
  });
}

void add_live_setting_commands(CommandTable& table, session::LiveSettings& settings) {
  table.quick("set_language", {"language"},
              [&](std::string language) { settings.language.set(std::move(language)); });
  table.quick("set_denoise", {"denoiser"},
              [&](Choice denoiser) { settings.denoiser.set(std::move(denoiser)); });
  table.quick("set_live_diarize", {"model"},
              [&](Choice model) { settings.diarization_model.set(std::move(model)); });
  // Prompt and accuracy are set as one value, so a reader does not meet the new prompt with the
  // old accuracy. `set_devices` does the same for its pair.
  table.quick("set_live_decode", {"prompt", "accurate"}, [&](std::string prompt, bool accurate) {
    settings.decoding.set({std::move(prompt), accurate});
  });
  table.quick("set_devices", {"mic", "system"}, [&](Choice mic, Choice system) {
    settings.devices.set({std::move(mic), std::move(system)});
  });
}

void add_device_commands(CommandTable& table, platform::SoundSystem& sound) {
  // Turns the permission round: true means that the microphone may not be used.
  table.quick("microphone_blocked", {}, [&] { return !platform::microphone_permitted(sound); });
  table.quick("system_audio_id", {}, [] { return session::kSystemAudioId; });
  table.quick("mic_off_id", {}, [] { return session::kMicOffId; });
  table.task("list_input_devices", {},
             [&](const std::stop_token& stop) { return audio::input_device_names(sound, stop); });
  // Both commands below run this same check; each gets a copy of the closure, which refers to
  // `sound` and not to a local.
  const auto system_audio_permitted = [&] { return platform::system_audio_permitted(sound); };
  table.quick("screen_recording_authorized", {}, system_audio_permitted);
  table.quick("request_screen_recording", {}, system_audio_permitted);
}

}  // namespace dorsk::commands
