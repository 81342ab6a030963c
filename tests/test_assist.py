import asyncio
import json

import pytest
from aiohttp import web

from assets.speech import recording
from support.providers import KEY, HttpProvider, completion, server_sent
from support.waiting import wait_until

ASSIST = {"provider": "openai", "model": "gpt-realtime", "instructions": "Help.", "params": {}}


@pytest.fixture
def llm():
    with HttpProvider() as llm:
        yield llm


def task(provider, transcript="Hello.", **params):
    return {
        "provider": provider,
        "model": "big",
        "systemPrompt": "Sum up.",
        "transcript": transcript,
        "params": params,
    }


def texts(post):
    return [message["content"] for message in post.body["messages"]]


def test_a_calls_values_lie_over_the_endpoints_defaults(home, llm):
    app = home.start()
    id = llm.add_to(
        app, temperature=0.3, topP=0.9, maxTokens=50, contextTokens=4, systemPrompt="Be brief."
    )
    llm.answers = [completion(" Done. ")]
    params = {"temperature": True, "top_p": -1, "presence_penalty": 0.5, "max_tokens": 0}
    assert app.call("run_llm_task", **task(id, "Привет!", **params)) == " Done. "
    (post,) = llm.posts
    assert post.request.path == "/v1/chat/completions"
    assert post.request.headers["Authorization"] == f"Bearer {KEY}"
    assert post.body == {
        "model": "big",
        "messages": [
            {"role": "system", "content": "Be brief.\n\nSum up."},
            {"role": "user", "content": "Привет!"},
        ],
        "temperature": 0.3,
        "top_p": 0,
        "presence_penalty": 0.5,
        "max_tokens": 50,
    }

    assert app.error("run_llm_task", **task("x", " \n")) == "there's no transcript to work on yet"
    assert app.error("run_llm_task", **task("x")) == "unknown provider x"
    assert app.error("run_llm_task", **task("openai")) == "no API key saved for openai"


def test_an_answer_without_text_fails_with_the_models_refusal(home, llm):
    app = home.start()
    asked = task(llm.add_to(app))
    refused = ["I can't ", "help with that."]
    said = "".join(refused)
    refusal = {"role": "assistant", "content": None, "refusal": said}
    tool_call = {"role": "assistant", "content": None, "tool_calls": [{"id": "t"}]}
    llm.answers = [{"choices": [{"message": message}]} for message in [refusal, tool_call]]
    assert app.error("run_llm_task", **asked) == f"engine: cloud model refused: {said}"
    assert app.error("run_llm_task", **asked) == "engine: cloud model answered without text"

    pieces = [{"choices": [{"delta": {"content": None, "refusal": piece}}]} for piece in refused]
    llm.answers = [web.Response(body=server_sent(*pieces) + b"data: [DONE]\n\n")]
    assert app.error("run_assist_stream", **asked) == f"engine: cloud model refused: {said}"
    assert (app.events("assist://delta"), app.events("assist://text")) == ([], [])


def test_a_long_transcript_goes_in_parts_that_are_merged(home, llm):
    app = home.start()
    long = task(llm.add_to(app, contextTokens=2), "a\nb\nc")
    llm.answers = [*map(completion, [" AB ", "C", " All. "]), web.Response(status=503, text="busy")]
    app.call("run_assist_stream", **long)
    first, second, merge = map(texts, llm.posts)
    assert (first, second) == (["Sum up.", "a\nb"], ["Sum up.", "c"])
    assert merge[0].startswith("Below are results") and merge[0].endswith("faithful:\n\nSum up.")
    assert merge[1] == "=== Part 1/2 ===\nAB\n\n=== Part 2/2 ===\nC"
    assert (app.events("assist://text"), app.events("assist://delta")) == (["All."], [])

    assert app.error("run_llm_task", **long) == "network: cloud request failed (HTTP 503): busy"
    assert len(llm.posts) == 4


def test_a_streamed_reply_arrives_piece_by_piece_in_whole_characters(home, llm):
    app = home.start()
    stream = server_sent(
        *({"choices": [{"delta": {"content": piece}}]} for piece in [" Да", "ёж "])
    )
    inside_a_character = stream.index("ё".encode()) + 1

    async def in_two_halves(request):
        response = web.StreamResponse()
        await response.prepare(request)
        await response.write(stream[:inside_a_character])
        await asyncio.to_thread(app.wait_event, "assist://delta")
        await response.write(stream[inside_a_character:] + b"data: [DONE]\n\n")
        return response

    llm.answers = [
        in_two_halves,
        web.Response(body=stream + server_sent({"error": {"message": "lost"}})),
    ]
    asked = task(llm.add_to(app))
    app.call("run_assist_stream", **asked)
    assert app.events("assist://delta") == [" Да", "ёж "] and llm.posts[0].body["stream"] is True
    assert app.error("run_assist_stream", **asked) == "engine: cloud chat stream read: lost"
    assert app.events("assist://text") == ["Даёж"]


def start_call(home, realtime):
    """A session that the same fake provider transcribes, over its first connection."""
    app = home.start()
    app.call("set_devices", mic=None, system=None)
    app.call("set_cloud_key", provider="openai", key=KEY)
    start_session(app)
    return app, realtime.connection(0)


def start_session(app):
    choice = {"engine": "cloud", "cloudProvider": "openai", "cloudModel": "gpt-4o-transcribe"}
    app.call("start_session", options=choice | {"assist": True})


def test_the_realtime_assistant_listens_reads_and_answers(home, sound, realtime):
    app, transcriber = start_call(home, realtime)
    app.call(
        "start_assist_realtime",
        **ASSIST | {"params": {"noise_reduction": "far_field", "vad_threshold": 1}},
    )
    model = realtime.connection(1)
    assert model.request.path_qs == "/openai?model=gpt-realtime"
    turns = {
        "type": "server_vad",
        "threshold": 0.5,
        "prefix_padding_ms": 300,
        "silence_duration_ms": 500,
    }
    assert json.loads(model.setup())["session"] == {
        "type": "realtime",
        "output_modalities": ["text"],
        "instructions": "Help.",
        "audio": {
            "input": {
                "format": {"type": "audio/pcm", "rate": 24000},
                "noise_reduction": {"type": "far_field"},
                "turn_detection": turns,
            }
        },
    }

    sound.play_into_microphone(recording("budget"))
    wait_until(lambda: any(model.audio()), "sound at the model")
    transcriber.say(
        {"type": "conversation.item.input_audio_transcription.completed", "transcript": "Hi."}
    )
    assert model.wait_events("conversation.item.create")[0]["item"] == {
        "type": "message",
        "role": "user",
        "content": [{"type": "input_text", "text": "Me: Hi."}],
    }

    app.call("assist_hint_now")
    model.wait_events("response.create")
    model.say({"type": "response.output_text.delta", "delta": "Say "})
    assert app.wait_event("assist://delta") == "Say "
    model.say({"type": "response.output_text.done", "text": "Say hello. "})
    assert app.wait_event("assist://text") == "Say hello."
    model.say({"type": "error", "error": {"message": "too fast"}})
    assert app.wait_event("assist://error") == "too fast"

    transcriber.close()
    app.call("stop_session")
    wait_until(lambda: model.closed, "the assistant's end")


def test_a_muted_microphone_gives_the_assistant_zeros(home, sound, realtime):
    app, transcriber = start_call(home, realtime)
    app.call("set_stream_muted", kind="mic", muted=True)
    app.call("start_assist_realtime", **ASSIST)
    sound.play_into_microphone(recording("budget")).wait()
    heard = app.call("live_audio_position") * 48  # Bytes.
    model = realtime.connection(1)
    wait_until(lambda: len(model.audio()) >= heard, "the muted stretch")
    assert not any(model.audio()) and not any(transcriber.audio())
    transcriber.close()


def test_the_assistant_reconnects_and_catches_up(home, sound, realtime):
    app, transcriber = start_call(home, realtime)
    app.call("start_assist_realtime", **ASSIST)
    first = realtime.connection(1)
    setup = first.setup()
    realtime.refusals.append(503)
    first.break_off()
    wait_until(lambda: not realtime.refusals, "the first attempt")
    app.call("assist_hint_now")

    second = realtime.connection(2)
    assert second.setup() == setup
    second.wait_events("response.create")
    assert second.audio() and not app.events("assist://error")
    transcriber.close()


def test_the_assistant_can_be_stopped_and_started_within_its_session(home, sound, realtime):
    app, transcriber = start_call(home, realtime)
    refusal = app.error("start_assist_realtime", **ASSIST | {"provider": "OpenAI"})
    assert refusal == "realtime assist currently supports OpenAI realtime models"
    realtime.refusals.append(401)
    assert (
        app.error("start_assist_realtime", **ASSIST) == "engine: OpenAI realtime connect: HTTP 401"
    )

    app.call("start_assist_realtime", **ASSIST)
    assert app.error("start_assist_realtime", **ASSIST) == "the realtime assist is already running"
    sound.freeze()
    app.call("stop_assist_realtime")
    sound.thaw()
    assert app.error("assist_hint_now") == "the realtime assist isn't running"
    app.call("start_assist_realtime", **ASSIST)
    wait_until(realtime.connection(2).audio, "audio for the second assistant")

    transcriber.close()
    app.call("stop_session")
    app.call("stop_assist_realtime")
    assert (
        app.error("start_assist_realtime", **ASSIST)
        == "start a live session before the realtime assist"
    )
    start_session(app)
    app.call("start_assist_realtime", **ASSIST)
    realtime.connection(3).close()
