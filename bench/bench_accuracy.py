"""Word error rates on a folder of real recordings (`--speech FOLDER`, whose `english/` holds
FLAC files and a `transcripts.tsv` of name and text), for the file and the live road, each beside
whisper-cli on the same model and the same audio."""

import math
import re
import subprocess
from pathlib import Path

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

from assets import speech, whisper
from assets.cache import WHISPER_CPP
from measuring import Figure
from support.home import Home
from support.live import finals, wait_final
from support.sound import SoundServer

MODEL = "base"
# Greedy search, with Whisper free to note what is not speech: the program's own settings.
CLI_SETTINGS = ["-t", "2", "-l", "en", "-bs", "1", "-nt"]
FILE_OPTIONS = {"timestamps": False, "accurate": False, "prompt": ""}
LONGER_PAUSE = 0.8  # Seconds; the detector's own default is 0.4.
CLOSING = "budget"  # Once this sentence is out, a slow machine has caught up.


class Recordings:
    """FOLDER/english's recordings as WAV files, and what they say; `count` of them, if given,
    spread evenly over the list and so over its speakers."""

    def __init__(self, context, count: int | None = None):
        folder = context.speech / "english"
        rows = [line.split("\t") for line in (folder / "transcripts.tsv").read_text().splitlines()]
        count = min(count or len(rows), len(rows))
        rows = [rows[i * len(rows) // count] for i in range(count)]
        self.wavs = [
            speech.write_wav(context.scratch / f"{name}.wav", speech.read_pcm(folder / name))
            for name, _ in rows
        ]
        self.texts = [text for _, text in rows]
        self._normalise = EnglishTextNormalizer()
        self._truth = self._normalise(" ".join(self.texts))

    def error_rate(self, text: str) -> float:
        """Of TEXT against the recordings' words, in per cent."""
        return 100 * jiwer.wer(self._truth, self._normalise(text))

    def error_rate_of(self, index: int, text: str) -> float:
        """Of TEXT against the words of recording INDEX alone."""
        return 100 * jiwer.wer(self._normalise(self.texts[index]), self._normalise(text) or "-")


def run(context):
    if not context.speech:
        print("(word error rates need --speech FOLDER)")
        return
    recordings = Recordings(context)
    wavs, rate = recordings.wavs, recordings.error_rate

    with Home(context.scratch / "home") as home:
        home.install_whisper(MODEL)
        cli = rate(" ".join(whisper_cli(home, wav) for wav in wavs))
        files = rate(" ".join(transcribe(home, wav) for wav in wavs))
        gated = rate(gated_reading(home, wavs))
    yield Figure(f"word error rate, {MODEL} model: whisper-cli on each recording", cli, "%")
    yield Figure("  the file road", files, "%")
    yield Figure("  the file road, points above whisper-cli", files - cli, "pt", at_most=1)
    yield Figure("  the file road with the speech gate", gated, "%")
    yield Figure(
        "  the same, points above the file road without it", gated - files, "pt", at_most=1.5
    )

    live = rate(live_reading(context.scratch / "live", wavs))
    yield Figure("  the live road", live, "%")
    yield Figure("  the live road, points above whisper-cli", live - cli, "pt", at_most=4)
    # A longer pause before a chunk is closed gives the model whole sentences, a little later.
    slower = {"DORSK_VAD_MIN_SILENCE_SECS": str(LONGER_PAUSE)}
    patient = rate(live_reading(context.scratch / "patient", wavs, slower))
    yield Figure(f"  the live road, closing at {LONGER_PAUSE} s of silence", patient, "%")
    yield Figure("  the same, points above whisper-cli", patient - cli, "pt", at_most=4)


def whisper_cli(home, wav) -> str:
    command = [WHISPER_CPP / "bin/whisper-cli", "-m", whisper.ggml_model(MODEL), *CLI_SETTINGS]
    done = subprocess.run([*command, wav], env=home.env, capture_output=True, text=True, check=True)
    return done.stdout


def transcribe(home, wav) -> str:
    done = home.run("transcribe", "--language=en", wav)
    assert done.returncode == 0, done.stderr
    return re.sub(r"^Speaker \d+: ", "", done.stdout, flags=re.MULTILINE)


def gated_reading(home, wavs) -> str:
    """Each recording transcribed with the silence gate, through the headless host."""
    app = home.start()
    app.call("set_language", language="en")
    for wav in wavs:
        app.call("transcribe_file", path=wav, options=FILE_OPTIONS | {"gateSpeech": True})
    text = " ".join(segment["text"] for segment in app.events("file://segment"))
    app.terminate()
    return text


def live_reading(root, wavs, env=None) -> str:
    """The recordings read aloud into the system sink."""
    root.mkdir()
    with Home(root) as home, SoundServer(home) as sound:
        home.env |= env or {}
        home.install_whisper(MODEL)
        app = home.start()
        app.call("set_language", language="en")
        app.call("set_devices", system=app.call("system_audio_id"), mic=app.call("mic_off_id"))
        app.call("start_session", options={})
        sound.play_into_speakers(reading_aloud(root, wavs)[0]).wait()
        wait_final(app, CLOSING)
        text = heard(app)
        app.call("stop_session")
    return text


PAUSE_SECONDS = 2  # Between the recordings of a reading aloud.


def reading_aloud(root, wavs) -> tuple[Path, float]:
    """The recordings one after another, two seconds apart, and a closing sentence; as a WAV
    file, with the seconds of speech in it."""
    pieces = [speech.read_pcm(wav) for wav in [*wavs, speech.recording(CLOSING)]]
    pause = bytes(2 * PAUSE_SECONDS * speech.RATE)
    reading = speech.write_wav(root / "reading.wav", pause.join([b"", *pieces, b""]))
    return reading, sum(map(len, pieces)) / (2 * speech.RATE)


def spoken_spans(wavs) -> list[tuple[float, float]]:
    """Where each of WAVS is in the reading aloud of them, in seconds from its start."""
    spans, at = [], 0.0
    for wav in wavs:
        at += PAUSE_SECONDS
        length = len(speech.read_pcm(wav)) / (2 * speech.RATE)
        spans.append((at, at + length))
        at += length
    return spans


def heard(app) -> str:
    """The finals before the closing sentence, or all of them if it has not come."""
    segments = finals(app)
    closing = next((s["id"] for s in segments if CLOSING in s["text"].lower()), math.inf)
    return " ".join(s["text"] for s in segments if s["id"] < closing)
