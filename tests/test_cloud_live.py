import json

import pytest

from assets.speech import recording
from support import tls
from support.live import SEGMENT, finals, wait_final, wait_position
from support.providers import KEY, HttpProvider, RealtimeProvider
from support.waiting import wait_until

TRANSCRIPTION = "conversation.item.input_audio_transcription"
PCM = {"type": "audio/pcm", "rate": 24000}


def openai_setup(**session):
    return {"type": "session.update", "session": session}


def completed(text):
    return {"type": f"{TRANSCRIPTION}.completed", "transcript": text}


# `says` gives the events with which the provider delivers a text, with `second` as its second line.
PROTOCOLS = {
    "transcription": {
        "choice": ("openai", "gpt-4o-transcribe"),
        "params": {
            "language": "en",
            "prompt": "Acme",
            "vad_silence_ms": 700,
            "vad_prefix_padding_ms": 3.0,
        },
        "target": "/openai?intent=transcription",
        "setup": openai_setup(
            type="transcription",
            audio={
                "input": {
                    "format": PCM,
                    "noise_reduction": {"type": "near_field"},
                    "transcription": {
                        "model": "gpt-4o-transcribe",
                        "language": "en",
                        "prompt": "Acme",
                    },
                    "turn_detection": {
                        "type": "server_vad",
                        "threshold": 0.5,
                        "prefix_padding_ms": 300,
                        "silence_duration_ms": 700,
                    },
                }
            },
        ),
        "says": lambda text: [{"type": f"{TRANSCRIPTION}.delta", "delta": "…"}, completed(text)],
    },
    "model": {
        "choice": ("openai", "gpt-realtime"),
        "params": {
            "instructions": "Translate.",
            "vad_type": "semantic_vad",
            "noise_reduction": "off",
        },
        "target": "/openai?model=gpt-realtime",
        "setup": openai_setup(
            type="realtime",
            output_modalities=["text"],
            instructions="Translate.",
            audio={
                "input": {
                    "format": PCM,
                    "transcription": {"model": "gpt-4o-transcribe"},
                    "turn_detection": {
                        "type": "semantic_vad",
                        "eagerness": "auto",
                        "create_response": True,
                        "interrupt_response": False,
                    },
                }
            },
        ),
        "says": lambda text: [
            {"type": "response.output_text.done", "text": "Zweite"},
            completed(text),
        ],
        "second": "Zweite",
    },
    "translation": {
        "choice": ("openai", "gpt-realtime-translate"),
        "params": {"target_language": "de", "noise_reduction": "off"},
        "target": "/openai/translations?model=gpt-realtime-translate",
        "setup": openai_setup(
            audio={
                "input": {
                    "transcription": {"model": "gpt-realtime-whisper"},
                    "noise_reduction": None,
                },
                "output": {"language": "de"},
            }
        ),
        "says": lambda text: [{"type": "session.output_transcript.delta", "delta": text}],
    },
    "speechmatics": {
        "choice": ("speechmatics", "enhanced"),
        "params": {"max_delay": 3, "prompt": "not one of its options"},
        "target": "/speechmatics",
        "setup": {
            "message": "StartRecognition",
            "audio_format": {"type": "raw", "encoding": "pcm_s16le", "sample_rate": 16000},
            "transcription_config": {
                "language": "en",
                "operating_point": "enhanced",
                "enable_partials": False,
                "max_delay": 3.0,
            },
        },
        "says": lambda text: [{"message": "AddTranscript", "metadata": {"transcript": text}}],
    },
    "gemini": {
        "choice": ("google", "gemini-3.1-flash-live-preview"),
        "params": {"language": "yue"},
        "target": "/gemini",
        "setup": {
            "setup": {
                "model": "models/gemini-3.1-flash-live-preview",
                "generationConfig": {"responseModalities": ["AUDIO"]},
                "inputAudioTranscription": {},
                "systemInstruction": {
                    "parts": [
                        {
                            "text": "The user is speaking Cantonese. Transcribe their speech "
                            "accurately and verbatim in Cantonese; do not translate."
                        }
                    ]
                },
            }
        },
        "says": lambda text: [{"serverContent": {"inputTranscription": {"text": text}}}],
    },
}


def start_app(home, provider="openai"):
    app = home.start()
    app.call("set_devices", mic=None, system=None)
    app.call("set_cloud_key", provider=provider, key=KEY)
    return app


def cloud(provider="openai", model="gpt-4o-transcribe", **options):
    return {"engine": "cloud", "cloudProvider": provider, "cloudModel": model} | options


@pytest.mark.parametrize("name", PROTOCOLS)
def test_each_protocol_carries_a_session_to_its_last_words(home, sound, realtime, name):
    protocol = PROTOCOLS[name]
    app = start_app(home, protocol["choice"][0])
    app.call("start_session", options=cloud(*protocol["choice"], params=protocol["params"]))
    socket = realtime.connection()
    assert socket.request.path_qs == protocol["target"]
    header, value = (
        ("x-goog-api-key", KEY) if name == "gemini" else ("Authorization", f"Bearer {KEY}")
    )
    assert socket.request.headers[header] == value
    assert socket.setup() == json.dumps(protocol["setup"], sort_keys=True, separators=(",", ":"))

    sound.play_into_microphone(recording("budget"))
    wait_until(lambda: any(socket.audio()), "sound at the provider")
    socket.say(*protocol["says"]("First words."), binary=name == "gemini")
    assert wait_final(app, "first")["auxText"] == protocol.get("second")

    stop = app.send("stop_session")
    if protocol["choice"][0] == "openai":
        wait_until(lambda: socket.messages[-1] == '{ "type": "session.finish" }', "the finish")
        prefix = "session." if name == "translation" else ""
        assert {event["type"] for event in socket.events()[1:-1]} == {
            f"{prefix}input_audio_buffer.append"
        }
    else:
        wait_until(lambda: sound.recordings() == 0, "the end of the listening")
    socket.say(*protocol["says"]("Last words."))
    app.answer(stop)
    assert [segment["text"] for segment in finals(app)] == ["First words.", "Last words."]
    assert not app.events("live://error")
    wait_until(lambda: socket.closed, "the socket's end")


def test_texts_that_finish_at_once_are_all_kept(home, sound, realtime):
    app = start_app(home)
    app.call("start_session", options=cloud())
    texts = [f"Sentence {n}." for n in range(20)]
    realtime.connection().say(*map(completed, texts))
    wait_final(app, "19")
    assert [segment["text"] for segment in finals(app)] == texts
    realtime.connection().close()


def test_a_refused_key_is_reported_but_not_shown(home, sound, realtime, capfd):
    app = start_app(home)
    realtime.refusals.append(401)
    assert (
        app.error("start_session", options=cloud()) == "engine: OpenAI realtime connect: HTTP 401"
    )

    app.call("start_session", options=cloud())
    realtime.connection().say({"message": f"Not a message of the protocol: {KEY}"})
    realtime.connection().say({"type": "error", "error": {"message": f"Incorrect API key: {KEY}"}})
    assert app.wait_event("live://error") == "Incorrect API key: …"
    realtime.connection().close()
    app.quit()
    assert not home.files_containing(KEY) and KEY not in capfd.readouterr().err


@pytest.mark.parametrize(
    "last_bytes", [None, b"\x81\x7e\x10\x00half a fra", b"\xff\xff not a frame"]
)
def test_a_lost_connection_is_reported_once_and_not_made_again(home, sound, realtime, last_bytes):
    app = start_app(home)
    app.call("start_session", options=cloud())
    socket = realtime.connection()
    socket.say({"type": f"{TRANSCRIPTION}.delta", "delta": "Cut short"})
    app.wait_event(SEGMENT)
    socket.close() if last_bytes is None else socket.break_off(last_bytes)

    wait_final(app, "cut short")
    wait_position(app, 1000)  # Past the time of a first reconnect.
    app.call("stop_session")
    (error,) = app.events("live://error")
    assert error.startswith(("connection closed", "read failed: ", "send failed: "))
    assert len(realtime.requests) == 1


@pytest.mark.parametrize("certificate", [{"issuer": "stranger"}, {"address": "127.0.0.2"}])
def test_the_key_is_not_sent_to_an_untrusted_peer(home, sound, certificate):
    with RealtimeProvider(home, ssl_context=tls.server_context(**certificate)) as impostor:
        error = start_app(home).error("start_session", options=cloud())
    assert error.startswith("engine: OpenAI realtime connect: certificate verify failed")
    assert not impostor.requests


@pytest.mark.parametrize("certified", ["localhost", "elsewhere.example"])
def test_a_host_name_is_checked_against_the_certificate(home, sound, certified):
    with RealtimeProvider(home, ssl_context=tls.server_context(address=certified)) as provider:
        home.env["DORSK_OPENAI_REALTIME_URL"] = provider.url.replace(
            "https://127.0.0.1", "wss://localhost"
        )
        provider.refusals.append(418)
        error = start_app(home).error("start_session", options=cloud())
    assert ("HTTP 418" if certified == "localhost" else "certificate verify failed") in error


def test_a_silent_peer_holds_up_neither_the_next_start_nor_the_exit(home, sound, realtime):
    realtime.refusals.extend(["silence"] * 2)
    app = start_app(home)
    start = app.send("start_session", options=cloud())
    wait_until(lambda: realtime.requests, "the handshake")
    app.terminate()
    assert {"id": start, "error": "engine: OpenAI realtime connect: cancelled"} in app.messages

    home.deployment["clockSpeed"] = 3
    app = start_app(home)
    assert (
        app.error("start_session", options=cloud()) == "engine: OpenAI realtime connect: timed out"
    )
    app.call("start_session", options=cloud())


def test_a_provider_without_a_socket_gets_the_speech_in_windows(home, sound):
    with HttpProvider() as provider:
        app = start_app(home)
        app.call("set_language", language="en")
        provider.answers = [401]
        app.call(
            "start_session", options=cloud(provider.add_to(app), "m", params={"temperature": 0.2})
        )
        sound.play_into_microphone(recording("budget"))
        assert app.wait_event("live://error") == "Требуется вход"

        provider.answers = [{"text": "Approve the budget."}]
        sound.play_into_microphone(recording("budget"))
        wait_final(app, "budget")
        app.call("stop_session")
    assert provider.posts[-1].body | {"file": ""} == {
        "model": "m",
        "language": "en",
        "temperature": "0.2",
        "response_format": "json",
        "file": "",
    }


@pytest.mark.parametrize("late_answer", [{"text": "Last words."}, 404, "stuck"])
def test_what_a_stop_leaves_comes_late_or_is_reported_missing(home, sound, late_answer):
    # The stop waits 1.6 s; a request 2 s old counts as stuck.
    home.deployment["clockSpeed"] = 5
    stuck = late_answer == "stuck"
    with HttpProvider() as provider:
        app = start_app(home)
        provider.answers = [{"text": "First words."}]
        app.call("start_session", options=cloud(provider.add_to(app), "m"))
        sound.play_into_microphone(recording("budget")).wait()
        wait_final(app, "first")

        gate = provider.hold({"text": "Last words."} if stuck else late_answer)
        speaker = sound.play_into_microphone(recording("weather"))
        gate.wait_for()
        if stuck:
            wait_position(app, 1000)  # Held for 5 s of the program's time before the stop.
        app.call("stop_session")
        speaker.kill()
        assert home.files_containing("teardown exceeded")
        app.call("save_note", id="call", meta={"title": "Call"}, startedAtMs=1)
        if stuck:
            app.wait_event("live://error")
        gate.open()

        def noted():
            return [s["text"] for s in app.call("get_library_note", id="call")["segments"]]

        if stuck:
            # The user hears of the stuck request, and its words still come.
            assert app.wait_event("live://error") == (
                "live transcription of the microphone stopped responding, and the last words may "
                "come late or not at all"
            )
            wait_until(lambda: "Last words." in noted(), "the late words in the note")
            assert len(app.events("live://error")) == 1
        elif late_answer == 404:
            assert app.wait_event("live://error") == (
                "the last words could not be transcribed after the stop and are missing"
            )
            assert set(noted()) == {"First words."}
        else:
            wait_final(app, "last")
            wait_until(lambda: "Last words." in noted(), "the late words in the note")
            assert noted()[0] == "First words." and not app.events("live://error")


def stop_before_the_last_words(app, provider, sound, options):
    """Records "First words.", and stops and saves the note "call" while the window after them
    waits at the gate that this gives."""
    provider.answers = [{"text": "First words."}]
    app.call("start_session", options=options)
    sound.play_into_microphone(recording("budget")).wait()
    wait_final(app, "first")
    gate = provider.hold({"text": "Last words."})
    speaker = sound.play_into_microphone(recording("weather"))
    gate.wait_for()
    app.call("stop_session")
    speaker.kill()
    app.call("save_note", id="call", meta={"title": "Call"}, startedAtMs=1)
    return gate


def noted(app, note):
    return [s["text"] for s in app.call("get_library_note", id=note)["segments"]]


def test_late_words_reach_their_own_note_after_the_next_session_saved_its_own(home, sound):
    home.deployment["clockSpeed"] = 20  # The stop waits 0.4 s, the late words a minute.
    with HttpProvider() as provider, HttpProvider() as next_provider:
        app = start_app(home)
        gate = stop_before_the_last_words(app, provider, sound, cloud(provider.add_to(app), "m"))
        next_provider.answers = [{"text": "Next words."}]
        app.call("start_session", options=cloud(next_provider.add_to(app), "m"))
        sound.play_into_microphone(recording("budget")).wait()
        wait_final(app, "next")
        app.call("stop_session")
        app.call("save_note", id="next", meta={"title": "Next"}, startedAtMs=2)

        gate.open()
        wait_until(lambda: "Last words." in noted(app, "call"), "the late words in their note")
        assert noted(app, "call")[0] == "First words."
        assert "Last words." not in noted(app, "next")
        assert not app.events("live://error")


def test_late_words_that_take_too_long_are_reported_missing(home, sound):
    home.deployment["clockSpeed"] = 600  # The late words have 2 s.
    with HttpProvider() as provider:
        app = start_app(home)
        gate = stop_before_the_last_words(app, provider, sound, cloud(provider.add_to(app), "m"))
        missing = (
            'the last words of "Call" could not be transcribed within 20 minutes of the stop and '
            "are missing"
        )
        # At this speed the stop also finds the request stuck, and says so first.
        assert app.wait_event("live://error", lambda error: error == missing)
        gate.open()
        assert noted(app, "call") == ["First words."]


def test_quitting_before_the_late_words_tells_they_are_missing(home, sound):
    home.deployment["clockSpeed"] = 20
    with HttpProvider() as provider:
        app = start_app(home)
        stop_before_the_last_words(app, provider, sound, cloud(provider.add_to(app), "m"))
        app.quit()
    assert app.events("live://error") == [
        'the program ended before the last words of "Call" were transcribed, and they are missing'
    ]


def test_each_unusable_choice_says_why(home, sound):
    app = start_app(home)
    app.call("set_cloud_key", provider="gone", key=KEY)
    for options, message in [
        ({"engine": "cloud"}, "no cloud provider selected"),
        (cloud(model=None), "no cloud model selected"),
        (cloud("groq"), "no API key saved for groq"),
        (cloud("gone"), "unknown cloud provider gone"),
        (cloud(model="x"), "engine: openai has no model x"),
    ]:
        assert app.error("start_session", options=options) == message
