import base64
import contextlib
import io
import wave

import pytest
from aiohttp import web

from assets.speech import recording
from support import tls
from support.providers import KEY, HttpProvider, completion, server_sent, silence
from support.tunnel import Tunnel
from support.waiting import wait_until

UPLOAD = "POST /audio/transcriptions"
PROMPT = (
    "Transcribe the audio exactly as spoken, verbatim. Output only the transcript text — no "
    'commentary, labels, or quotation marks. The audio language is "ru". Context for spelling '
    "names and terms: Acme, Zed"
)


@contextlib.contextmanager
def public_service(home, host):
    with (
        HttpProvider(ssl_context=tls.server_context(address=host)) as service,
        Tunnel(home, service),
    ):
        yield service


def job(provider, model, **params):
    options = {"timestamps": False, "accurate": False, "gateSpeech": False, "prompt": " Acme, Zed "}
    choice = {"engine": "cloud", "cloudProvider": provider, "cloudModel": model, "params": params}
    return {"path": recording("budget"), "options": options | choice}


def transcribe(app, provider, model, key=KEY, **params):
    app.call("set_cloud_key", provider=provider, key=key)
    app.call("set_language", language="ru")
    app.call("transcribe_file", **job(provider, model, **params))
    return app.events("file://segment")


def assert_is_the_recording(wav: bytes):
    with wave.open(io.BytesIO(wav)) as sent, wave.open(str(recording("budget"))) as original:
        assert sent.getparams() == original.getparams()
        assert any(sent.readframes(sent.getnframes()))


def test_an_upload_is_repeated_until_the_provider_takes_it(home):
    with public_service(home, "api.groq.com") as groq:
        groq.answers = [
            503,
            web.Response(status=429, headers={"Retry-After": "0"}),
            {"text": " Бюджет. "},
        ]
        (segment,) = transcribe(home.start(), "groq", "whisper-large-v3", temperature=0)
    assert segment["text"] == "Бюджет." and len(groq.posts) == 3
    post = groq.posts[-1]
    assert post.request.path == "/openai/v1/audio/transcriptions"
    assert post.request.headers["Authorization"] == f"Bearer {KEY}"
    assert_is_the_recording(post.body.pop("file"))
    assert post.body == {
        "model": "whisper-large-v3",
        "language": "ru",
        "prompt": "Acme, Zed",
        "response_format": "json",
    }


def test_streamed_speakers_are_numbered_by_first_appearance(home):
    turns = [
        {
            "type": "transcript.text.segment",
            "start": n,
            "end": n + 0.5,
            "speaker": who,
            "text": "Yes.",
        }
        for n, who in enumerate("BAB")
    ]
    with public_service(home, "api.openai.com") as openai:
        openai.answers = [web.Response(body=server_sent(*turns))]
        segments = transcribe(home.start(), "openai", "gpt-4o-transcribe-diarize")
    assert [(s["speaker"], s["startMs"]) for s in segments] == [(0, 0), (1, 1000), (0, 2000)]
    asked = {"response_format": "diarized_json", "chunking_strategy": "auto", "stream": "true"}
    assert asked.items() <= openai.posts[0].body.items()


def test_gemini_gets_the_audio_inline_and_the_key_intact(home):
    key = "a&b=c#d/secret"
    with public_service(home, "generativelanguage.googleapis.com") as google:
        google.answers = [
            {"candidates": [{"content": {"parts": [{"text": "One "}, {"text": "two."}]}}]},
            web.Response(status=400, text=f"API key {key} is not valid"),
        ]
        app = home.start()
        app.call("add_cloud_custom_model", provider="google", modelId="../x?y", name="")
        (segment,) = transcribe(app, "google", "../x?y", key, temperature=0)
        error = app.error("transcribe_file", **job("google", "gemini-2.5-pro"))
    assert segment["text"] == "One two."
    assert error == "engine: cloud request failed (HTTP 400): API key … is not valid"
    request, body = google.posts[0].request, google.posts[0].body
    assert request.raw_path.startswith("/v1beta/models/..%2Fx%3Fy:generateContent?")
    assert dict(request.query) == {"key": key} and "Authorization" not in request.headers
    assert_is_the_recording(
        base64.b64decode(body["contents"][0]["parts"][1]["inlineData"].pop("data"))
    )
    assert body == {
        "contents": [
            {"role": "user", "parts": [{"text": PROMPT}, {"inlineData": {"mimeType": "audio/wav"}}]}
        ],
        "generationConfig": {"temperature": 0},
    }


def test_a_chat_provider_gets_the_audio_as_a_message(home):
    with public_service(home, "dashscope-intl.aliyuncs.com") as qwen:
        qwen.answers = [completion("Heard.")]
        (segment,) = transcribe(home.start(), "qwen", "qwen3-asr-flash")
    (post,) = qwen.posts
    assert segment["text"] == "Heard."
    assert post.request.path == "/compatible-mode/v1/chat/completions"
    assert post.request.headers["Authorization"] == f"Bearer {KEY}"
    assert_is_the_recording(
        base64.b64decode(post.body["messages"][0]["content"][0]["input_audio"].pop("data"))
    )
    content = [
        {"type": "input_audio", "input_audio": {"format": "wav"}},
        {"type": "text", "text": PROMPT},
    ]
    assert post.body == {
        "model": "qwen3-asr-flash",
        "messages": [{"role": "user", "content": content}],
    }


def test_cancelling_ends_an_upload_that_is_never_answered(home):
    with HttpProvider() as provider:
        provider.answers = [silence]
        app = home.start()
        request = app.send("transcribe_file", **job(provider.add_to(app), "m"))
        wait_until(lambda: provider.posts, "the upload")
        app.call("cancel_file_transcription")
        assert app.answer(request) is None
    assert not app.events("file://segment")


def hanging_up_after(answer: bytes):
    async def respond(request):
        request.transport.write(answer)
        request.transport.close()
        await silence(request)

    return respond


@pytest.mark.parametrize(
    "certificate, answer, error",
    [
        ({"issuer": "stranger"}, None, "network: cloud transcribe request: SSL certificate"),
        ({}, b"\xff\xff not an answer\r\n\r\n", "network: cloud transcribe request: "),
        ({}, b'HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{"text":', "network: cloud response: "),
    ],
)
def test_an_upload_to_a_peer_that_fails_it_is_an_error_without_the_key(
    home, capfd, certificate, answer, error
):
    home.env["DORSK_CLOUD_RETRY_ATTEMPTS"] = "1"
    with HttpProvider(ssl_context=tls.server_context(**certificate)) as provider:
        provider.answers = [hanging_up_after(answer) if answer else {"text": "Not for strangers."}]
        app = home.start()
        id = provider.add_to(app)
        failure = app.error("transcribe_file", **job(id, "m"))
        assert failure.startswith(error) and KEY not in failure
        assert bool(provider.posts) == bool(answer)
        app.call("set_cloud_key", provider=id, key=" ")  # It still answers.
    app.quit()
    assert KEY not in capfd.readouterr().err


def sign_in(app, server):
    """Waits for the account's library: the switch to it would cancel a job."""
    server.sign_in(app)
    app.wait_event("library://account", lambda number: number == 2)


def test_the_managed_service_takes_the_accounts_token_and_refreshes_it_once(home, account_server):
    server, app = account_server, home.start()
    server.route(UPLOAD, lambda call: {"text": "Managed."})
    assert app.error("transcribe_file", **job("orvik", "auto")) == "Требуется вход"

    sign_in(app, server)
    server.fail(UPLOAD, 401)
    app.call("transcribe_file", **job("orvik", "auto"))
    assert [segment["text"] for segment in app.events("file://segment")] == ["Managed."]
    first, second = server.calls(UPLOAD)
    assert first.token != second.token

    server.fail(UPLOAD, 401, 401)
    assert app.error("transcribe_file", **job("orvik", "auto")) == "Требуется вход"
    assert len(server.calls(UPLOAD)) == 4

    server.fail(UPLOAD, 403)
    error = app.error("transcribe_file", **job("orvik", "auto"))
    assert error == "engine: cloud transcribe request: HTTP 403" and len(server.calls(UPLOAD)) == 5


def test_a_managed_transcript_is_dropped_when_its_account_has_gone(home, account_server):
    server, app = account_server, home.start()
    sign_in(app, server)
    server.route(UPLOAD, lambda call: {"text": "Ann's words."})
    gate = server.hold(UPLOAD)
    request = app.send("transcribe_file", **job("orvik", "auto"))
    gate.wait_for()
    server.sign_in(app, "bob@example.com")
    gate.open()
    assert app.answer(request) is None and not app.events("file://segment")
