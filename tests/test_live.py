"""Live sessions, from a real sound server through a real model."""

import pytest

from assets import speech, toolkit
from support.live import SEGMENT, finals, wait_final, wait_position
from support.sound import MICROPHONE
from support.waiting import wait_until


@pytest.fixture
def app(home, sound):
    home.install_whisper()
    app = home.start()
    app.call("set_language", language="en")
    return app


def exported(app, home) -> str:
    dest = home.root / "live.txt"
    app.call("export_transcript", format="txt", dest=dest, source="live")
    return dest.read_text().lower()


def test_both_sides_of_a_call_are_heard_once_each(home, sound, app):
    started = app.call("start_session", options={})
    assert started == {"notice": None, "session": 1, "mic": True, "system": True}
    wait_position(app, 1500)
    assert not app.events(SEGMENT) and not app.events("speech://activity")

    turns = [("budget", "System"), ("weather", "Microphone"), ("contract", "System")]
    for name, source in turns:
        play = sound.play_with_echo if source == "System" else sound.play_into_microphone
        play(speech.recording(name)).wait()
        wait_final(app, name)
    app.call("stop_session")

    heard = finals(app)
    assert [s["source"] for s in heard] == [source for _, source in turns], heard
    times = [s[key] for s in heard for key in ("startMs", "endMs")]
    assert times == sorted(times) and times[0] >= 1000
    for final in heard:
        utterance = [s for s in app.events(SEGMENT) if s["id"] == final["id"]]
        assert utterance[-1] == final
    assert not app.events(SEGMENT)[0]["isFinal"]
    activity = app.events("speech://activity")
    assert {"source": "Microphone", "active": True, "session": 1} in activity
    assert not activity[-1]["active"]

    app.call("save_note", id="call", meta={"title": "Call"}, startedAtMs=1)
    saved = app.call("get_library_note", id="call")["segments"]
    assert [s["source"] for s in saved] == ["system", "mic", "system"]
    assert [exported(app, home).count(name) for name, _ in turns] == [1, 1, 1]
    assert sound.recordings() == 0


def test_a_stop_in_mid_sentence_keeps_the_words_so_far(home, sound, app):
    home.install_model("diarize-campplus", toolkit.files("diarize-campplus"))
    app.call("set_devices", mic=MICROPHONE, system=None)
    app.call("set_denoise", denoiser="denoise-gtcrn")
    app.call("set_live_diarize", model="diarize-campplus")
    app.call("start_session", options={})
    sound.play_into_microphone(speech.recording("garden"))
    app.wait_event("speech://activity")
    wait_position(app, 1500)
    app.call("stop_session")
    assert "my sister" in exported(app, home)
    assert finals(app)[0]["speaker"] == 0


def test_a_muted_source_is_not_transcribed(sound, app):
    app.call("set_stream_muted", kind="system", muted=True)
    app.call("start_session", options={})
    app.call("set_stream_muted", kind="mic", muted=True)
    state = {"session": 1, "mic": True, "system": True, "micMuted": True, "systemMuted": False}
    assert app.call("live_state") == state
    assert app.error("set_stream_muted", kind="MIC", muted=True) == "unknown stream: MIC"

    secret = sound.play_into_microphone(speech.recording("garden"))
    sound.play_into_speakers(speech.recording("budget")).wait()
    secret.wait()
    wait_final(app, "budget")
    app.call("stop_session")
    assert {s["source"] for s in app.events(SEGMENT)} == {"System"}
    assert app.call("live_state") is None and app.call("live_audio_position") is None


def test_a_streaming_model_serves_a_second_input_device(home, sound):
    home.install_model("streaming-zipformer-zh-en", toolkit.files("streaming-zipformer-zh-en"))
    app = home.start()
    app.call("set_devices", mic=app.call("mic_off_id"), system=MICROPHONE)
    assert not app.call("start_session", options={})["mic"]
    assert app.call("live_audio_position") is None
    sound.play_into_microphone(speech.recording("budget"))
    app.wait_event(SEGMENT)
    app.quit()  # The exit ends the session like a stop.
    last = app.events(SEGMENT)[-1]
    assert last["isFinal"] and last["source"] == "System"


def test_a_stalled_sound_server_holds_up_neither_stop_nor_start(home, sound, app):
    app.call("start_session", options={"assist": True})
    sound.freeze()
    app.call("stop_session")
    assert not home.files_containing("teardown exceeded")
    assert app.error("start_session", options={}) == (
        "microphone didn't start within 5s — it may be held by another app or the sound server is "
        "wedged. Restart the app, or check that PulseAudio or PipeWire is running"
    )
    sound.thaw()
    wait_until(lambda: sound.recordings() == 0, "the devices to be released")


def test_the_transcript_survives_the_sound_server(home, sound, app):
    app.call("start_session", options={})
    sound.play_into_speakers(speech.recording("budget"))
    wait_final(app, "budget")
    sound.kill()
    app.wait_event("live://error", lambda message: "System audio was lost" in message)
    app.call("stop_session")
    assert "budget" in exported(app, home)
    sound.start()
    errors = app.events("live://error")
    assert app.call("start_session", options={})["session"] == 2
    app.call("stop_session")
    assert app.events("live://error") == errors


def test_without_system_audio_the_microphone_goes_on_alone(sound, app):
    sound.pactl("unload-module", "module-remap-source")
    sound.pactl("unload-module", "module-null-sink")
    sound.pactl("load-module", "module-null-source")
    started = app.call("start_session", options={})
    assert started["mic"] and not started["system"]
    assert started["notice"] == (
        "System audio unavailable (audio: start capture: no audio output available)"
        " — capturing the microphone only."
    )
    assert not app.call("screen_recording_authorized")
    app.call("stop_session")
    app.call("set_devices", mic=app.call("mic_off_id"), system=app.call("system_audio_id"))
    assert app.error("start_session", options={}) == started["notice"]


def test_each_failed_start_says_why(home, sound):
    app = home.start()

    def why(**options):
        return app.error("start_session", options=options)

    assert why().endswith("is not downloaded yet")
    home.install_whisper()
    app.call("select_model", id="whisper-tiny")
    assert "autoSave" in why(meeting={"id": "m", "meta": {}, "startedAtMs": 1})

    app.call("set_live_diarize", model="diarize-campplus")
    assert why() == "speaker model 'diarize-campplus' is not downloaded yet"
    app.call("set_live_diarize", model=None)

    assert app.call("list_input_devices") == [MICROPHONE]
    app.call("set_devices", system=MICROPHONE.upper())
    assert why() == f"audio: input device '{MICROPHONE.upper()}' not found"
    wait_until(lambda: sound.recordings() == 0, "the microphone to be released")
    app.call("set_devices", mic=app.call("mic_off_id"))
    assert why() == "no audio source — enable the microphone or select meeting audio"

    app.call("set_devices")
    app.call("start_session", options={"engine": "local"})
    assert why() == "a session is already running"
    app.call("stop_session")
    app.call("stop_session")

    sound.kill()
    assert why().startswith("audio: ")
    assert app.call("list_input_devices") == []


def test_a_busy_engine_holds_up_neither_the_next_session_nor_the_exit(home, sound):
    home.install_whisper()
    home.deployment["clockSpeed"] = 100  # The stop waits 80 ms, which no window is done in.
    app = home.start()
    app.call("set_language", language="en")
    app.call("start_session", options={})
    speaker = sound.play_into_microphone(speech.recording("jfk"))
    app.wait_event("speech://activity")
    wait_position(app, 1000)
    app.call("stop_session")
    speaker.kill()
    assert home.files_containing("teardown exceeded")

    # From here on only the system audio speaks, so a microphone segment comes from the first
    # session's engine, which is still at its last words.
    assert app.call("start_session", options={})["session"] == 2
    begun = len(app.messages)
    sound.play_into_speakers(speech.recording("budget")).wait()
    wait_final(app, "budget")
    app.quit()
    later = [m["payload"] for m in app.messages[begun:] if m.get("event") == SEGMENT]
    assert {s["source"] for s in later} == {"System"}
    assert home.files_containing("teardown exceeded")
