"""The memory that a long recording and a large model file take."""

import re
import zipfile
from pathlib import Path

from assets import speech, toolkit
from measuring import Figure, measure
from support import app as driver
from support.home import Home
from support.hub import Hub

HOUR = 3600 * speech.RATE * 2
OPTIONS = {"timestamps": True, "accurate": False, "prompt": "", "gateSpeech": True}
LARGE = 1 << 30


def peak_mb(home, command, **args) -> float:
    """Of a fresh program that runs one command."""
    app = home.start()
    app.call("set_language", language="en")
    app.call(command, **args)
    status = Path(f"/proc/{app.process.pid}/status").read_text()
    app.quit()
    return int(re.search(r"VmHWM:\s*(\d+)", status)[1]) / 1024


def long_recording(home):
    home.install_model("denoise-gtcrn", toolkit.files("denoise-gtcrn"))
    parts = [part for name in ["jfk", *speech.SENTENCES] for part in (name, 0.7)]
    short = speech.compose(home.root / "short.wav", *parts)
    pcm = speech.read_pcm(short)
    hour = speech.write_wav(home.root / "hour.wav", (pcm * (HOUR // len(pcm) + 1))[:HOUR])
    own = peak_mb(home, "transcribe_file", path=short, options=OPTIONS)
    options = OPTIONS | {"denoiser": "denoise-gtcrn"}
    peak = peak_mb(home, "transcribe_file", path=hour, options=options)
    yield Figure(
        "an hour, gated and denoised: above the model's own", peak - own, "MB", at_most=700
    )


def large_files(context, home):
    model = home.root / "large.bin"
    with open(model, "wb") as file:
        file.write(b"lmgg")
        file.truncate(LARGE)
    idle = peak_mb(home, "list_models")
    imported = peak_mb(home, "import_custom_model", path=model)
    yield Figure("importing 1 GiB: above an idle program", imported - idle, "MB", at_most=16)

    hashing = [measure([context.program("hash_file"), f]).peak_mb for f in (model, __file__)]
    yield Figure("hashing 1 GiB: above a small file", hashing[0] - hashing[1], "MB", at_most=16)

    archive = home.root / "ggml-tiny-encoder.mlmodelc.zip"
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as out:
        out.write(model, f"{archive.stem}/weight.bin")
    with Hub() as hub:
        home.deployment["hubUrl"] = hub.url
        hub.publish("ggerganov/whisper.cpp", archive.name, archive)
        unzipped = peak_mb(home, "download_coreml", id="whisper-tiny")
    yield Figure("unzipping 1 GiB: above an idle program", unzipped - idle, "MB", at_most=16)


def run(context):
    driver.PATIENCE = 3600  # The hour takes many minutes.
    with Home(context.scratch) as home:
        home.install_whisper()
        yield from large_files(context, home)
        yield from long_recording(home)
