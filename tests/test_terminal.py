import csv
import json
import re
import subprocess

import pytest

from assets.speech import DIALOGUE, compose, recording


def test_a_new_user_gets_a_transcript_and_keeps_the_model(home, hub):
    first = home.run("transcribe", recording("jfk"), "--model", "whisper-tiny")
    assert first.returncode == 0
    assert "what you can do for your country" in first.stdout
    assert "Downloading whisper-tiny: 100%" in first.stderr

    video = home.root / "call.mp4"
    inputs = ["-f", "lavfi", "-i", "color=s=32x32", "-i", recording("weather")]
    subprocess.run(
        ["ffmpeg", "-v", "error", *inputs, "-ar", "48000", "-shortest", video], check=True
    )
    assert "cold and windy" in home.run("transcribe", video).stdout
    assert len(hub.requests) == 1


def test_formats_and_destinations(home):
    home.install_whisper()
    command = [
        "transcribe",
        compose(home.root / "two.wav", "budget", 1.0, "weather"),
        "--language=en",
    ]

    assert home.run(*command, "--format=json", "--output", home.root / "out").stdout == ""
    note = json.loads((home.root / "out").read_text())
    assert "rest of the week" in note["segments"][-1]["text"]
    assert 6000 < note["duration_ms"] < 10000

    unwritable = home.run(*command, "--format=csv", "--output", home.root / "missing/out")
    assert unwritable.returncode == 1
    assert "missing/out: No such file or directory" in unwritable.stderr
    assert "budget" in list(csv.DictReader(unwritable.stdout.splitlines()))[0]["text"]


def test_read_dialogue_keeps_the_space_before_each_quotation(home):
    home.install_whisper()
    lines = [part for name in DIALOGUE for part in (name, 0.4)]
    dialogue = home.run("transcribe", compose(home.root / "dialogue.wav", *lines), "--language=en")
    assert 'he asked. "I am sure of it," she said.' in dialogue.stdout
    assert not re.search(r'\S"\w', dialogue.stdout), dialogue.stdout


@pytest.mark.parametrize(
    "arguments, error",
    [
        (["notes.txt"], "audio: probe notes.txt: not a supported audio or video file"),
        (["empty.wav"], "audio: probe empty.wav: the file is empty"),
        (["missing.wav"], "open missing.wav: No such file or directory"),
        (["."], "open .: Is a directory"),
        (["speech.wav", "--format=pdf"], "unknown format: pdf"),
        (["speech.wav", "--model=huge"], "model: unknown model huge"),
        (["speech.wav", "--language=klingon"], "unknown language klingon"),
        (["speech.wav", "--output=./speech.wav"], "would overwrite the recording"),
    ],
)
def test_bad_input_gets_a_clear_error(home, monkeypatch, arguments, error):
    home.install_whisper()
    monkeypatch.chdir(home.root)
    (home.root / "notes.txt").write_text("Minutes of the meeting\n" * 100)
    (home.root / "empty.wav").touch()
    compose(home.root / "speech.wav", "budget")

    done = home.run("transcribe", *arguments)
    assert (done.returncode, done.stdout) == (1, "")
    assert error in done.stderr
