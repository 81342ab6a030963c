import array
import json
import subprocess
import wave

import numpy as np
import pytest

from assets import toolkit
from assets.speech import RATE, SENTENCES, compose, read_pcm, recording, write_wav

PLAIN = {"timestamps": True, "accurate": False, "prompt": "", "gateSpeech": False}


def install(home, *ids):
    for id in ids:
        home.install_model(id, toolkit.files(id))


def transcribe(app, path, **options):
    """The segments of this one job."""
    before = len(app.events("file://segment"))
    app.call("transcribe_file", path=path, options=PLAIN | options)
    return app.events("file://segment")[before:]


def seconds(name):
    with wave.open(str(recording(name))) as file:
        return file.getnframes() / RATE


def kept_texts(home, app):
    app.call("export_transcript", format="json", dest=home.root / "kept.json")
    return [s["text"] for s in json.loads((home.root / "kept.json").read_text())["segments"]]


@pytest.mark.parametrize(
    "id, words",
    [
        ("whisper-medium", "approve the budget"),
        ("sense-voice", "hello"),
        ("paraformer-zh", "hello world"),
        ("parakeet-en", "hello world"),
    ],
)
def test_every_offline_family_of_the_catalogue_transcribes(home, id, words):
    install(home, id)
    app = home.start()
    app.call("set_language", language="auto")
    [segment] = transcribe(app, recording("budget"))
    assert words in segment["text"]
    assert (segment["source"], segment["isFinal"]) == ("File", True)


@pytest.mark.parametrize("denoiser", ["rnnoise", "denoise-gtcrn"])
def test_cues_of_a_gated_file_lie_where_the_speech_is(home, denoiser):
    home.install_whisper()
    install(home, "denoise-gtcrn")
    clean = compose(home.root / "clean.wav", 5.0, "budget", 12.0, "weather", 7.0, "contract", 3.0)
    noise = ["-f", "lavfi", "-i", f"anoisesrc=r={RATE}:a=0.01:c=pink:seed=1"]
    mix = ["-filter_complex", "amix=duration=first", home.root / "noisy.wav"]
    subprocess.run(["ffmpeg", "-v", "error", "-i", clean, *noise, *mix], check=True)

    app = home.start()
    app.call("set_language", language="en")
    cues = transcribe(app, home.root / "noisy.wav", gateSpeech=True, denoiser=denoiser)

    assert app.events("file://stage") == ["decoding", "reducing noise", "transcribing"]
    end = 0
    for cue, (pause, name) in zip(
        cues, [(5, "budget"), (12, "weather"), (7, "contract")], strict=True
    ):
        start, end = end + pause, end + pause + seconds(name)
        assert name in cue["text"]
        assert cue["startMs"] / 1000 == pytest.approx(start, abs=0.5)
        assert cue["endMs"] / 1000 == pytest.approx(end, abs=0.5)


def test_the_gate_keeps_the_files_times_without_timestamps(home):
    install(home, "paraformer-zh")
    app = home.start()
    late = compose(home.root / "late.wav", 20.0, "budget", 5.0)
    [cue] = transcribe(app, late, gateSpeech=True, timestamps=False)
    assert cue["startMs"] == pytest.approx(20000, abs=500)


def test_the_prompt_guides_the_file_road_with_the_gate_and_without(home):
    """With the gate, no text is carried from one window to the next, but the prompt is."""
    home.install_whisper()
    app = home.start()
    app.call("set_language", language="en")
    for gate in (False, True):
        prompt = "We need to approuve the bujet."
        [cue] = transcribe(app, recording("budget"), gateSpeech=gate, prompt=prompt)
        assert "bujet" in cue["text"], gate


def generated(home, name, source, seconds):
    path = home.root / f"{name}.wav"
    lavfi = ["-f", "lavfi", "-i", f"{source}:r={RATE}", "-t", str(seconds), "-ac", "1"]
    subprocess.run(["ffmpeg", "-v", "error", *lavfi, path], check=True)
    return path


@pytest.mark.parametrize("size", ["tiny", "base"])
def test_nobody_speaking_gives_no_text(home, size):
    """Whisper hears sentences in noise and silence, and notes what it hears there."""
    home.install_whisper(size)
    app = home.start()
    app.call("set_language", language="en")
    quiet = [
        generated(home, "pink", "anoisesrc=c=pink:a=0.003:seed=7", 60),
        generated(home, "brown", "anoisesrc=c=brown:a=0.05:seed=7", 30),
        generated(home, "silence", "anullsrc=cl=mono", 120),
    ]
    gap = compose(home.root / "gap.wav", 1.0, "budget", 90.0, "weather", 1.0)
    silence_from, silence_to = 1.0 + seconds("budget"), 91.0 + seconds("budget")

    for gate in (False, True):
        for path in quiet:
            assert transcribe(app, path, gateSpeech=gate) == [], (path.name, gate)
        cues = transcribe(app, gap, gateSpeech=gate)
        assert [c["text"] for c in cues] == [SENTENCES["budget"][1], SENTENCES["weather"][1]]
        assert cues[0]["endMs"] / 1000 < silence_from + 0.5
        assert cues[1]["startMs"] / 1000 > silence_to - 0.5
    assert len(app.events("file://done")) == 8


def timeline(*parts):
    """The sentences' and the silences' times in a recording that `compose` makes of `parts`."""
    sentences, silences, at = [], [], 0.0
    for part in parts:
        length = part if isinstance(part, float) else seconds(part)
        (silences if isinstance(part, float) else sentences).append((part, at, at + length))
        at += length
    return sentences, silences


@pytest.mark.parametrize("size", ["tiny", "base"])
def test_long_pauses_lose_no_sentence_and_no_cue_spans_them(home, size):
    """Whisper's times after a long silence may fall short of the speech, and it may end a
    segment where the next speech begins."""
    home.install_whisper(size)
    app = home.start()
    app.call("set_language", language="en")
    files = [
        (29.0, "contract", 0.5, "weather", 31.0, "garden"),
        ("garden", 33.0, "budget", 45.0, "weather"),
    ]
    for number, parts in enumerate(files):
        path = compose(home.root / f"pauses{number}.wav", *parts)
        sentences, silences = timeline(*parts)
        for gate in (False, True):
            cues = transcribe(app, path, gateSpeech=gate)
            text = " ".join(c["text"] for c in cues).lower()
            assert [name for name, _, _ in sentences if name not in text] == [], (parts, gate)
            for cue in cues:
                start, end = cue["startMs"] / 1000, cue["endMs"] / 1000
                for length, begin, until in silences:
                    if length >= 3:
                        assert min(end, until) - max(start, begin) <= 1.5, (parts, gate, cue)


def test_a_hum_louder_than_the_speech_hides_none(home):
    """Mains hum raises the level of every moment, but not where speech lives."""
    home.install_whisper()
    app = home.start()
    app.call("set_language", language="en")
    speech = np.frombuffer(read_pcm(recording("budget")) + read_pcm(recording("weather")), np.int16)
    speech = np.concatenate([np.zeros(RATE), speech / 2, np.zeros(RATE)])
    hum_level = 4 * np.sqrt(np.mean(speech[speech != 0] ** 2))  # 12 dB above the speech
    hum = np.sqrt(2) * hum_level * np.sin(2 * np.pi * 50 * np.arange(len(speech)) / RATE)
    pcm = np.clip(speech + hum, -32768, 32767).astype(np.int16)
    path = write_wav(home.root / "hum.wav", pcm.tobytes())

    for gate in (False, True):
        text = " ".join(c["text"] for c in transcribe(app, path, gateSpeech=gate))
        assert "approve the budget" in text and "cold and windy" in text, gate


def test_a_quieter_talker_after_a_louder_one_keeps_her_sentence(home):
    """Whisper's last timestamp of a window may jump over quieter speech that follows."""
    home.install_whisper("tiny")
    app = home.start()
    app.call("set_language", language="en")
    quieter = array.array("h", read_pcm(recording("budget")))
    quieter = array.array("h", (sample // 10 for sample in quieter))  # 20 dB down.
    louder = read_pcm(recording("jfk"))
    mix = write_wav(home.root / "mix.wav", louder + bytes(RATE) + quieter.tobytes())

    for gate in (False, True):
        cues = transcribe(app, mix, gateSpeech=gate)
        assert [c["text"] for c in cues][-1] == SENTENCES["budget"][1], gate
        assert cues[-2]["endMs"] <= cues[-1]["startMs"] < cues[-1]["endMs"]
        assert cues[-1]["endMs"] / 1000 == pytest.approx(
            seconds("jfk") + 0.5 + seconds("budget"), abs=0.5
        )


def test_speakers_are_numbered_and_a_broken_speaker_model_costs_only_the_labels(home):
    home.install_whisper()
    install(home, "diarize-campplus")
    talk = compose(home.root / "talk.wav", "budget", 1.0, "weather", 1.0, "contract")
    app = home.start()
    app.call("set_language", language="en")

    segments = transcribe(app, talk, diarizeModel="diarize-campplus", timestamps=False)
    assert [(s["id"], s["speaker"], s["text"]) for s in segments] == [
        (0, 0, SENTENCES["budget"][1]),
        (1, 1, SENTENCES["weather"][1]),
        (2, 0, SENTENCES["contract"][1]),
    ]

    for name in ("diarize-campplus/embedding.onnx", "denoise-gtcrn/gtcrn_simple.onnx"):
        (home.data / "models" / name).unlink(missing_ok=True)
        home.write(f"models/{name}", "")
    home.write("models/denoise-gtcrn/.dorsk-ok", "")
    segments = transcribe(app, talk, diarizeModel="diarize-campplus", denoiser="denoise-gtcrn")
    assert {s["speaker"] for s in segments} == {None}
    assert home.files_containing("speaker diarization skipped: engine: diarization init: ")
    assert home.files_containing("GTCRN denoiser load failed")


@pytest.mark.parametrize("samples, progress", [(488_000, [100]), (488_001, [50, 100])])
def test_a_long_file_goes_window_by_window(home, samples, progress):
    install(home, "paraformer-zh")
    app = home.start()
    path = write_wav(home.root / "long.wav", (read_pcm(recording("jfk")) * 3)[: 2 * samples])
    windows = transcribe(app, path)

    assert app.events("file://meta") == [{"name": "long.wav", "totalMs": 30500}]
    assert app.events("file://progress") == progress
    assert len(windows) == len(progress)
    assert 29500 <= windows[0]["endMs"] <= 30500
    assert [w["startMs"] for w in windows] == [0, *(w["endMs"] for w in windows[:-1])]


def test_a_second_job_is_refused_and_cancelling_keeps_the_previous_transcript(home):
    install(home, "whisper-medium")
    app = home.start()
    [first] = transcribe(app, recording("budget"))

    long = write_wav(home.root / "long.wav", read_pcm(recording("jfk")) * 300)
    job = app.send("transcribe_file", path=long, options=PLAIN)
    app.wait_for(lambda: app.events("file://stage").count("transcribing") == 2, "the second job")
    refusal = app.error("transcribe_file", path=long, options=PLAIN)
    assert refusal == "a file transcription is already in progress"
    app.call("cancel_file_transcription")
    app.answer(job)

    assert len(app.events("file://done")) == 2
    assert kept_texts(home, app) == [first["text"]]
    assert "windy" in transcribe(app, recording("weather"))[0]["text"]


def test_what_is_missing_or_damaged_is_named(home):
    files = toolkit.files("sense-voice")
    home.install_model("paraformer-zh", files)
    home.install_model("sense-voice", files | {"model.int8.onnx": home.write("empty", "")})
    install(home, "streaming-zipformer-zh-en", "whisper-medium")
    app = home.start()
    app.call("set_language", language="xx")

    for model, options, error in [
        ("parakeet-en", {}, "model 'parakeet-en' is not downloaded yet"),
        ("sense-voice", {"diarizeModel": "a"}, "speaker model 'a' is not downloaded yet"),
        ("sense-voice", {"denoiser": "b"}, "denoise model 'b' is not downloaded yet"),
        ("sense-voice", {}, "engine: sense-voice init: Failed to create recognizer"),
        ("paraformer-zh", {}, "engine: paraformer init: Failed to create Paraformer recognizer"),
        ("whisper-medium", {}, "engine: whisper init: unknown language xx"),
        (
            "streaming-zipformer-zh-en",
            {},
            "engine: no engine for model family StreamingTransducer yet",
        ),
    ]:
        app.call("select_model", id=model)
        assert app.error("transcribe_file", path=recording("jfk"), options=PLAIN | options) == error
    assert app.events("file://done") == []
