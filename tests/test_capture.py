"""Devices that come, go and change under a running session."""

from assets.speech import recording
from support.sound import MICROPHONE
from support.waiting import wait_until


def start_listening(home, mic):
    home.install_whisper()
    app = home.start()
    app.call("set_language", language="en")
    app.call("set_devices", mic=mic, system=app.call("system_audio_id"))
    assert app.call("start_session", options={})["system"]
    return app


def hears(app, word, source):
    return app.wait_event(
        "transcript://segment",
        lambda s: word in s["text"] and s["source"] == source and s["isFinal"],
    )


def test_only_real_inputs_are_listed_and_permission_is_a_working_server(home, sound):
    app = home.start()
    assert app.call("list_input_devices") == [MICROPHONE]
    assert app.call("screen_recording_authorized")

    sound.pactl("unload-module", "module-remap-source")
    assert app.call("list_input_devices") == []
    sound.freeze()
    assert not app.call("screen_recording_authorized")


def test_system_audio_follows_the_default_output(home, sound):
    app = start_listening(home, mic="__dorsk_mic_off__")
    sound.pactl("set-default-sink", "room")
    wait_until(lambda: sound.recorded_sources() == ["room.monitor"], "the recording to move")
    sound.play(recording("budget"), "room")
    assert hears(app, "budget", "System")


def test_an_unplugged_microphone_is_released_and_the_meeting_goes_on(home, sound):
    app = start_listening(home, mic=MICROPHONE)
    sound.pactl("unload-module", "module-remap-source")
    wait_until(lambda: sound.recorded_sources() == ["speakers.monitor"], "the stream's end")
    sound.play_into_speakers(recording("budget"))
    assert hears(app, "budget", "System")


def test_the_loudspeakers_never_stand_in_for_a_lost_default_microphone(home, sound):
    home.install_whisper()
    app = home.start()
    app.call("set_devices")
    app.call("start_session", options={})
    sound.pactl("unload-module", "module-remap-source")
    sound.pactl("set-default-source", "speakers.monitor")
    wait_until(lambda: sound.recorded_sources() == ["speakers.monitor"], "the recording to move")
    sound.play_into_speakers(recording("budget")).wait()
    app.call("stop_session")
    assert app.events("transcript://segment") == []
