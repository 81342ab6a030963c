"""What the program adds to whisper.cpp's own time, on three minutes of speech."""

import itertools

import built_speech
from assets import speech, whisper
from assets.cache import WHISPER_CPP
from measuring import Figure, fastest, median
from support.home import Home

THREADS = "2"
SIZE = 180 * speech.RATE * 2
# With pauses between the sentences the file road decodes some stretches again; whisper-cli as a
# user would start it beside the program.
THREADS_WITH_PAUSES = "4"


def three_minutes(context):
    if context.speech:
        files = sorted((context.speech / "english").glob("*.flac"))
    else:
        files = [speech.recording(name) for name in ["jfk", *speech.SENTENCES]]
    pieces = itertools.accumulate(map(speech.read_pcm, itertools.cycle(files)))
    pcm = next(joined for joined in pieces if len(joined) >= SIZE)
    return speech.write_wav(context.scratch / "speech.wav", pcm[:SIZE])


def three_minutes_with_pauses(context):
    """The start of a long reading (`--speech FOLDER`): pauses of 0.6 to 4 s between sentences."""
    reading = built_speech.long_reading(context.speech / "english", 7, 0.6, 4.0)
    pcm = speech.read_pcm(reading.path)[:SIZE]
    return speech.write_wav(context.scratch / "speech-with-pauses.wav", pcm)


def with_pauses(context):
    home = Home(context.scratch / "with-pauses")
    home.install_whisper("base")
    home.env |= {"DORSK_ASR_THREADS": THREADS_WITH_PAUSES}
    wav = three_minutes_with_pauses(context)
    cli = ["-m", whisper.ggml_model("base"), "-t", THREADS_WITH_PAUSES, "-l", "en", "-bs", "1", wav]
    ours, theirs = median(
        [home.program, "transcribe", "--language=en", wav],
        [WHISPER_CPP / "bin/whisper-cli", *cli],
        env=home.environment(),
    )
    return Figure(
        "the same with pauses, 4 threads / whisper-cli -t 4, median of 3",
        ours.seconds / theirs.seconds,
        at_most=1.05,
    )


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
    if context.speech:
        yield with_pauses(context)
