"""The segments that each road gives for a recording: whisper-cli, the terminal's `transcribe`
(which is the file road without the gate) and the file road with the speech gate."""

import json
import re
import subprocess
import time

from assets import whisper
from assets.cache import WHISPER_CPP

THREADS = "4"
OPTIONS = {"timestamps": True, "accurate": False, "prompt": "", "gateSpeech": False}
CLI_SEGMENT = re.compile(r"^\[[^\]]*\]\s*(.*)$", re.MULTILINE)


def whisper_cli(size, wav, timestamps=True) -> list[str]:
    command = [WHISPER_CPP / "bin/whisper-cli", "-m", whisper.ggml_model(size), "-t", THREADS]
    command += ["-l", "en", "-bs", "1", *([] if timestamps else ["-nt"]), wav]
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    return CLI_SEGMENT.findall(done.stdout) if timestamps else [done.stdout]


def terminal(home, wav) -> list[str]:
    # Not `home.run`, whose patience is for tests: a long recording takes minutes.
    command = [home.program, "transcribe", "--language=en", "--format=json", wav]
    done = subprocess.run(command, env=home.environment(), capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return [segment["text"] for segment in json.loads(done.stdout)["segments"]]


def gated(app, wav) -> list[str]:
    """Through the headless host, which `app` is, with its language set."""
    before = len(app.events("file://segment"))
    request = app.send("transcribe_file", path=wav, options=OPTIONS | {"gateSpeech": True})
    # Past the patience of tests: a long recording takes minutes.
    while not any(message.get("id") == request for message in app.messages):
        time.sleep(0.5)
    app.answer(request)
    return [segment["text"] for segment in app.events("file://segment")[before:]]


def with_threads(home):
    home.env |= {"DORSK_ASR_THREADS": THREADS, "OMP_NUM_THREADS": THREADS}
    return home


def as_shipped(home):
    """Threads as the program and whisper.cpp choose them, not as the tests share the cores."""
    for name in ("DORSK_ASR_THREADS", "OMP_WAIT_POLICY", "OMP_NUM_THREADS"):
        home.env.pop(name, None)
    return home
