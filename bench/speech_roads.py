"""The segments that each road gives for a recording: whisper-cli, the terminal's `transcribe`
(which is the file road without the gate) and the file road with the speech gate."""

import itertools
import json
import re
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from assets import whisper
from assets.cache import WHISPER_CPP
from support.home import Home

THREADS = "4"
OPTIONS = {"timestamps": True, "accurate": False, "prompt": "", "gateSpeech": False}
CLI_SEGMENT = re.compile(r"^\[([\d:.]+) --> ([\d:.]+)\]\s*(.*)$", re.MULTILINE)
CLI = "whisper-cli"
PLAIN = "the file road"
GATED = "with the speech gate"
# A segment may start a little before the one before it ends, where the model's times of two
# neighbours meet; more than this says the same speech was written twice.
OVERLAP = 0.5
# A word takes longer than this to say, and Whisper's own times for a few of them are not shorter.
SHORTEST_WORD = 0.05
SQUEEZED_WORDS = 3
# Less speech than a short word takes.
HARDLY_ANY_SPEECH = 0.3
NO_SPEECH = "no speech was recognised"  # How `transcribe` fails where it wrote no segment.


@dataclass
class Segment:
    text: str
    start: float | None = None  # Seconds into the recording, where the road gave times.
    end: float | None = None


def texts(segments: list[Segment]) -> list[str]:
    return [segment.text for segment in segments]


def whisper_cli(size, wav, timestamps=True) -> list[Segment]:
    """Without timestamps (`-nt`), one segment of the whole text, untimed."""
    command = [WHISPER_CPP / "bin/whisper-cli", "-m", whisper.ggml_model(size), "-t", THREADS]
    command += ["-l", "en", "-bs", "1", *([] if timestamps else ["-nt"]), wav]
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    if not timestamps:
        return [Segment(done.stdout)]
    return [
        Segment(text, _seconds(start), _seconds(end))
        for start, end, text in CLI_SEGMENT.findall(done.stdout)
    ]


def terminal(home, wav) -> list[Segment]:
    # Not `home.run`, whose patience is for tests: a long recording takes minutes.
    command = [home.program, "transcribe", "--language=en", "--format=json", wav]
    done = subprocess.run(command, env=home.environment(), capture_output=True, text=True)
    if done.returncode != 0 and NO_SPEECH in done.stderr:
        return []
    assert done.returncode == 0, done.stderr
    return [
        Segment(segment["text"], segment["start_ms"] / 1000, segment["end_ms"] / 1000)
        for segment in json.loads(done.stdout)["segments"]
    ]


def gated(app, wav) -> list[Segment]:
    """Through the headless host, which `app` is, with its language set."""
    before = len(app.events("file://segment"))
    request = app.send("transcribe_file", path=wav, options=OPTIONS | {"gateSpeech": True})
    # Past the patience of tests: a long recording takes minutes.
    while not any(message.get("id") == request for message in app.messages):
        assert app.process.poll() is None, f"the program ended with {app.process.returncode}"
        time.sleep(0.5)
    app.answer(request)
    return [
        Segment(segment["text"], segment["startMs"] / 1000, segment["endMs"] / 1000)
        for segment in app.events("file://segment")[before:]
    ]


def every_road(scratch: Path, size: str, wavs: list[Path]) -> dict[str, list[list[Segment]]]:
    """Each road's segments of each recording: whisper-cli's, then the program's on four threads
    without the gate and with it."""
    heard = {CLI: [whisper_cli(size, wav) for wav in wavs]}
    with with_threads(Home(scratch / f"home-{size}")) as home:
        home.install_whisper(size)
        app = home.start()
        app.call("set_language", language="en")
        heard[PLAIN] = [terminal(home, wav) for wav in wavs]
        heard[GATED] = [gated(app, wav) for wav in wavs]
        app.terminate()
    return heard


def overlapping(segments: list[Segment]) -> list[tuple[Segment, Segment]]:
    """Each segment with text that starts more than OVERLAP before the one before it ends, with
    that one."""
    spoken = [segment for segment in segments if segment.text.strip()]
    return [(a, b) for a, b in itertools.pairwise(spoken) if b.start < a.end - OVERLAP]


def squeezed(segments: list[Segment]) -> list[Segment]:
    """The segments of several words stamped in far less time than anyone takes to say them: a
    text put where its speech is not."""
    return [
        segment
        for segment in segments
        if (words := len(segment.text.split())) >= SQUEEZED_WORDS
        and segment.end - segment.start < words * SHORTEST_WORD
    ]


def speech_under(segment: Segment, spoken: list[tuple[float, float]]) -> float:
    """How many seconds of `spoken`, the recording's stretches of speech, lie under `segment`."""
    return sum(max(0.0, min(segment.end, end) - max(segment.start, start)) for start, end in spoken)


def where_nobody_speaks(
    segments: list[Segment], spoken: list[tuple[float, float]]
) -> list[Segment]:
    """The segments of several words with hardly any of the recording's speech under them: a text
    written in a pause."""
    return [
        segment
        for segment in segments
        if len(segment.text.split()) >= SQUEEZED_WORDS
        and speech_under(segment, spoken) < HARDLY_ANY_SPEECH
    ]


def timed(segment: Segment) -> str:
    return f"{segment.start:7.2f}-{segment.end:7.2f} s {segment.text.strip()!r}"


def with_threads(home):
    home.env |= {"DORSK_ASR_THREADS": THREADS, "OMP_NUM_THREADS": THREADS}
    return home


def as_shipped(home):
    """Threads as the program and whisper.cpp choose them, not as the tests share the cores."""
    for name in ("DORSK_ASR_THREADS", "OMP_WAIT_POLICY", "OMP_NUM_THREADS"):
        home.env.pop(name, None)
    return home


def _seconds(stamp: str) -> float:
    """whisper-cli's `hh:mm:ss.mmm`."""
    hours, minutes, seconds = stamp.split(":")
    return 3600 * int(hours) + 60 * int(minutes) + float(seconds)
