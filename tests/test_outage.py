"""Sessions on the managed service keep their speech through outages and crashes."""

import asyncio
import json
import re
import time

import pytest

from assets import speech, whisper
from assets.cache import WHISPER_CPP
from support.account_server import PASSWORD
from support.live import SEGMENT, wait_final
from support.waiting import wait_until

TRANSCRIBE = "POST /audio/transcriptions"
MEETING = {"id": "meeting", "meta": {"title": "Plans"}, "startedAtMs": 1, "autoSave": True}


@pytest.fixture
def service(home, account_server):
    """Really transcribes, so that its answer shows which audio it was sent."""

    async def transcribe(call):
        wav = call.body[call.body.index(b"RIFF") : call.body.rindex(b"\r\n--")]
        recogniser = await asyncio.create_subprocess_exec(
            WHISPER_CPP / "bin/whisper-cli",
            *["-m", whisper.ggml_model("tiny"), "-t", "2", "-nt", "-np", "-otxt", "-f", "-"],
            stdin=asyncio.subprocess.PIPE,
            stdout=asyncio.subprocess.PIPE,
            stderr=asyncio.subprocess.DEVNULL,
            env=home.env,
        )
        return {"text": (await recogniser.communicate(wav))[0].decode()}

    account_server.route(TRANSCRIBE, transcribe)
    home.env["DORSK_CLOUD_RETRY_ATTEMPTS"] = "1"
    return account_server


def start_meeting(app):
    [provider] = [p for p in app.call("list_cloud_providers") if p["id"] == "orvik"]
    engine = {
        "engine": "cloud",
        "cloudProvider": "orvik",
        "cloudModel": provider["models"][0]["id"],
    }
    app.call("start_session", options=engine | {"meeting": MEETING})


@pytest.fixture
def app(home, sound, service):
    app = home.start()
    service.sign_in(app)
    start_meeting(app)
    return app


def wait_network(app, state, pending):
    app.wait_event("live://network", lambda event: event == {"state": state, "pending": pending})


def topics(app) -> list[str]:
    text = " ".join(s["text"] for s in app.call("get_library_note", id="meeting")["segments"])
    return re.findall("|".join(speech.SENTENCES), text.lower())


def recordings(home) -> list[str]:
    return sorted(path.name for path in (home.data / "audio-buffer").iterdir())


def plant_recording(home, name, account_key):
    manifest = {"recording_id": name, "account_key": account_key}
    manifest["started_at_ms"] = int(time.time() * 1000)
    home.write(f"audio-buffer/{name}/recording.json", json.dumps(manifest))
    return home.write(f"audio-buffer/{name}/00000000-mic-0-0.pcm", "\1\2" * 16000)


def test_an_outage_a_failing_refresh_and_a_crash_lose_no_speech(home, sound, service, app):
    strangers = plant_recording(home, "rec-0", "0123456789abcdef")
    sound.play_into_speakers(speech.recording("budget")).wait()
    wait_final(app, "budget")
    assert len(service.calls(TRANSCRIBE)) == 1  # No partial results are paid for.

    service.offline = True
    sound.play_into_microphone(speech.recording("weather")).wait()
    wait_network(app, "buffering", 1)
    sound.play_into_speakers(speech.recording("contract")).wait()
    app.call("stop_session")
    assert topics(app) == ["budget"]
    app.kill()

    service.expire_tokens()
    service.fail("POST /auth/refresh", *[503] * 50)
    service.offline = False
    app = home.start()
    wait_network(app, "buffering", 2)
    assert service.calls("POST /auth/refresh")
    app.kill()

    service.clear_faults()
    app = home.start()
    wait_network(app, "online", 0)
    assert topics(app) == ["budget", "weather", "contract"]
    assert recordings(home) == ["rec-0"] and strangers.exists()
    assert not [secret for secret in service.secrets if home.files_containing(secret)]


def test_speech_recovered_during_a_meeting_is_in_its_note_once(home, sound, service, app):
    service.fail(TRANSCRIBE, 503)
    sound.play_into_microphone(speech.recording("weather"))
    assert wait_final(app, "weather")["restored"]
    assert "503" in app.wait_event("live://error")
    app.call("save_note", id="meeting", meta={}, startedAtMs=1)
    app.kill()

    app = home.start()
    wait_until(lambda: not recordings(home), "the journal to be settled")
    assert topics(app) == ["weather"]


def test_a_service_that_never_answers_costs_eight_seconds_and_no_speech(home, sound, service, app):
    gate = service.hold(TRANSCRIBE)
    sound.play_into_microphone(speech.recording("weather"))
    gate.wait_for()
    asked = time.monotonic()
    app.call("stop_session")
    assert time.monotonic() - asked >= 8
    assert home.files_containing("session teardown exceeded 8s")
    app.call("save_note", id="meeting", meta={}, startedAtMs=1)

    start_meeting(app)
    gate.open()
    wait_network(app, "online", 0)
    assert topics(app) == ["weather"]
    assert not app.events(SEGMENT)


def test_a_meeting_that_cannot_save_itself_says_so_and_can_be_saved_later(sound, app):
    sound.play_into_microphone(speech.recording("weather"))
    wait_final(app, "weather")
    with app.full_disk():
        app.call("stop_session")
    assert app.events("live://error") and not app.call("list_library_notes")
    app.call("save_note", id="meeting", meta={}, startedAtMs=1)
    assert topics(app) == ["weather"]


def test_deleting_an_account_deletes_only_its_recordings(home, account_server):
    app = home.start()
    account_server.sign_in(app)
    plant_recording(home, "rec-1", account_server.account_key())
    plant_recording(home, "rec-2", "0123456789abcdef")
    app.call("auth_delete_account", password=PASSWORD)
    assert recordings(home) == ["rec-2"]
