"""Live sessions in real time: how soon finals come and what grows."""

import array
import itertools
import re
import statistics
import subprocess
import threading
import time
from pathlib import Path

from assets import speech, whisper
from assets.cache import WHISPER_CPP
from measuring import Figure
from support.home import Home
from support.live import finals
from support.sound import SoundServer

MINUTES = 10
DETECTOR_SILENCE = 0.4
PAUSE = 0.7  # Between turns.
TURNS = [
    ("budget", "System"),
    ("weather", "Microphone"),
    ("contract", "System"),
    ("garden", "Microphone"),
]


def run(context):
    yield from conversation(context.scratch / "conversation")


def start_session(home, model, **devices):
    """With the system audio and the default microphone, unless DEVICES name others."""
    home.install_whisper(model)
    app = home.start()
    app.call("set_language", language="en")
    app.call("set_devices", **{"system": app.call("system_audio_id")} | devices)
    app.call("start_session", options={})
    return app


def whisper_cli(home, model, wav) -> tuple[str, float]:
    """The text, and the seconds that it took once the model was loaded."""
    settings = ["-t", "2", "-l", "en", "-bs", "1", "-sns", "-nt"]
    command = [WHISPER_CPP / "bin/whisper-cli", "-m", whisper.ggml_model(model), *settings, wav]
    done = subprocess.run(command, env=home.env, capture_output=True, text=True, check=True)
    load, total = (
        float(re.search(rf"{name} time = +([\d.]+) ms", done.stderr)[1])
        for name in ("load", "total")
    )
    return done.stdout, (total - load) / 1000


def without_trailing_silence(name: str, folder: Path) -> Path:
    samples = array.array("h", speech.read_pcm(speech.recording(name)))
    while abs(samples[-1]) < 300:
        samples.pop()
    return speech.write_wav(folder / f"{name}.wav", samples.tobytes())


def resident_mb(app) -> float:
    status = Path(f"/proc/{app.process.pid}/status").read_text()
    return int(re.search(r"VmRSS:\s+(\d+)", status)[1]) / 1024


def conversation(root):
    root.mkdir()
    files = {name: without_trailing_silence(name, root) for name, _ in TURNS}
    lags, memory = [], []
    with Home(root) as home, SoundServer(home) as sound:
        app = start_session(home, "tiny")

        def time_final(seen, source):
            ended = time.perf_counter()
            app.wait_for(lambda: [s for s in finals(app)[seen:] if s["source"] == source], "final")
            lags.append(time.perf_counter() - ended)

        timers = []
        deadline = time.monotonic() + MINUTES * 60
        for name, source in itertools.takewhile(
            lambda _: time.monotonic() < deadline, itertools.cycle(TURNS)
        ):
            play = sound.play_with_echo if source == "System" else sound.play_into_microphone
            play(files[name]).wait()
            timers.append(threading.Thread(target=time_final, args=(len(finals(app)), source)))
            timers[-1].start()
            memory.append(resident_mb(app))
            time.sleep(PAUSE)
        for timer in timers:
            timer.join()
        app.call("stop_session")
        calls = [whisper_cli(home, "tiny", wav)[1] for wav in files.values()]
        text = " ".join(s["text"].lower() for s in finals(app))

    fifth = len(lags) // 5
    late = [(lag - DETECTOR_SILENCE) / statistics.median(calls) for lag in lags]
    what = "end of speech to its final, less the detector's silence, in engine calls"
    yield Figure(what, statistics.median(late), at_most=2.5)
    yield Figure("the same, 95th percentile", statistics.quantiles(late, n=20)[-1])
    growth = statistics.median(lags[-fifth:]) / statistics.median(lags[:fifth])
    yield Figure(f"that lag after {MINUTES} minutes / at first", growth, at_most=1.25)
    # The engine takes more memory, once, the first time that it has to decode a window again.
    # A leak shows in every minute.
    samples = memory[:: len(memory) // MINUTES]
    gains = [after - before for before, after in itertools.pairwise(samples)]
    yield Figure("memory gained in the median minute", statistics.median(gains), "MB", at_most=0.2)
    yield Figure("memory at the end", memory[-1], "MB")
    heard = sum(text.count(name) for name in files)
    yield Figure("sentences transcribed / spoken", heard / len(lags), at_least=0.95, at_most=1.02)
