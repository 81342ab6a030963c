import re

import pytest

from assets import whisper
from assets.speech import SENTENCES, compose, recording
from support.text_field import TextField
from support.waiting import wait_until

HOTKEY = "ctrl+shift+d"
COPIED = "Скопировано раньше"


def words(text):
    return re.findall(r"\w+", text.lower())


@pytest.fixture
def app(display, sound, home):
    home.install_whisper()
    with home:  # The program exits while its display and sound server are still there.
        app = home.start()
        app.call("set_language", language="en")
        app.call("set_dictation_enabled", enabled=True)
        yield app


def hold_hotkey(display, sound):
    display.xdotool("keydown", HOTKEY)
    wait_until(sound.recordings, "the microphone to open")


def test_what_is_said_while_the_key_is_held_is_pasted_and_the_clipboard_returns(
    home, app, display, sound
):
    # So long a text reaches another program in pieces.
    copied = COPIED + " ." * 200_000
    with TextField(home, display, copied) as field:
        hold_hotkey(display, sound)
        speech = compose(home.root / "two.wav", 0.3, "weather", 0.8, "budget")
        sound.play_into_microphone(speech).wait()
        assert sound.recordings() == 1  # The key has been repeating for seconds.
        display.xdotool("keyup", "d")  # The fingers still rest on the modifiers.

        pasted = wait_until(field.text, "the paste")
        assert words(pasted) == words(f"{SENTENCES['weather'][1]} {SENTENCES['budget'][1]}")
        assert sound.recordings() == 0

        def pastes_the_old_text():
            display.xdotool("keyup", HOTKEY, "key", "ctrl+a", "ctrl+v")
            return field.text().startswith(COPIED)

        wait_until(pastes_the_old_text, "the old clipboard")


def test_disabling_stops_the_recording_and_a_second_press_waits_for_no_paste(
    home, app, display, sound
):
    with TextField(home, display, COPIED) as field:
        hold_hotkey(display, sound)
        sound.play_into_microphone(recording("garden")).wait()
        assert not app.call("set_dictation_enabled", enabled=False)["enabled"]
        wait_until(lambda: sound.recordings() == 0, "the microphone to close")
        display.xdotool("keyup", HOTKEY)
        app.call("set_dictation_enabled", enabled=True, hotkey="F9")

        display.xdotool("keydown", "F9")
        wait_until(sound.recordings, "the microphone to open")
        sound.play_into_microphone(compose(home.root / "a.wav", 0.3, "weather")).wait()
        display.xdotool("keyup", "F9", "keydown", "F9")
        sound.play_into_microphone(compose(home.root / "b.wav", 1.0, "budget")).wait()
        display.xdotool("keyup", "F9")

        wait_until(lambda: "budget" in field.text(), "the second paste")
        assert re.search("windy.*budget", field.text())
        assert "garden" not in field.text()


def test_dictation_is_refused_during_a_live_session(home, app, display, sound):
    app.call("start_session", options={})
    recordings = sound.recordings()
    display.xdotool("keydown", HOTKEY)
    wait_until(lambda: home.files_containing("skipped: stop the live session before dictating"))
    assert sound.recordings() == recordings


def test_a_failed_enabling_leaves_dictation_disabled(home, app):
    status = {"available": True, "accessibilityOk": True, "enabled": True}
    assert app.call("dictation_status") == status | {"hotkey": "CmdOrCtrl+Shift+D"}
    assert app.call("set_dictation_enabled", enabled=True, hotkey="  ")["enabled"]

    other = home.start()
    assert other.error("set_dictation_enabled", enabled=True) == (
        "could not register the hotkey: another application uses it"
    )
    assert app.error("set_dictation_enabled", enabled=True, hotkey="D+") == "invalid hotkey: D+"
    assert app.call("dictation_status") == status | {"enabled": False, "hotkey": "D+"}
    assert other.call("set_dictation_enabled", enabled=True)["enabled"]


def test_losing_the_display_ends_the_dictation_but_not_the_program(app, display, sound):
    hold_hotkey(display, sound)
    display.close()
    wait_until(lambda: sound.recordings() == 0, "the microphone to close")
    assert not app.call("dictation_status")["accessibilityOk"]
    assert app.error("set_dictation_enabled", enabled=True) == (
        "could not register the hotkey: no X display"
    )


def test_the_on_device_model_fetches_what_it_needs_and_serves_a_live_session(home, hub, sound):
    hub.publish("ggerganov/whisper.cpp", "ggml-base-q5_1.bin", whisper.ggml_model("base"))
    app = home.start()
    app.call("set_language", language="en")
    app.call("select_model", id="apple-speech")
    app.call("start_session", options={})
    wait_until((home.data / "models/whisper-base/.dorsk-ok").exists, "the download")

    sound.play_into_microphone(recording("jfk"))
    app.wait_event("transcript://segment", lambda s: s["isFinal"] and "your country" in s["text"])
    app.call("stop_session")


def test_a_meeting_that_the_on_device_model_cannot_serve_is_told(home, hub, sound):
    home.write("models/whisper-base/.dorsk-ok", "installed, but its file is gone")
    app = home.start()
    app.call("select_model", id="apple-speech")
    app.call("start_session", options={})
    assert "nothing is being transcribed" in app.wait_event("live://error")
    app.call("stop_session")
