"""What the program adds to whisper.cpp's own time, on three minutes of speech."""

import itertools

from assets import speech, whisper
from assets.cache import WHISPER_CPP
from measuring import Figure, fastest
from support.home import Home

THREADS = "2"
SIZE = 180 * speech.RATE * 2


def three_minutes(context):
    if context.speech:
        files = sorted((context.speech / "english").glob("*.flac"))
    else:
        files = [speech.recording(name) for name in ["jfk", *speech.SENTENCES]]
    pieces = itertools.accumulate(map(speech.read_pcm, itertools.cycle(files)))
    pcm = next(joined for joined in pieces if len(joined) >= SIZE)
    return speech.write_wav(context.scratch / "speech.wav", pcm[:SIZE])


def run(context):
    home = Home(context.scratch)
    home.install_whisper("base")
    home.env |= {"DORSK_ASR_THREADS": THREADS}
    wav = three_minutes(context)
    # Greedy search, non-speech tokens suppressed, token times: the program's own settings.
    settings = [
        "-m",
        whisper.ggml_model("base"),
        "-t",
        THREADS,
        "-l",
        "en",
        "-bs",
        "1",
        "-sns",
        "-ojf",
        wav,
    ]
    ours, same_build, default_build = fastest(
        [home.program, "transcribe", "--language=en", wav],
        [WHISPER_CPP / "bin/whisper-cli", *settings],
        [f"{WHISPER_CPP}-default/bin/whisper-cli", *settings],
        env=home.environment(),
    )
    yield Figure(
        "transcribe / whisper-cli with our options", ours.seconds / same_build.seconds, at_most=1.05
    )
    yield Figure(
        "transcribe / whisper-cli in its default build",
        ours.seconds / default_build.seconds,
        at_most=0.85,
    )
