"""What the program adds to whisper.cpp's own time, on three minutes of speech."""

import itertools

import built_speech
from assets import speech, whisper
from assets.cache import WHISPER_CPP
from measuring import Figure, fastest, measure, median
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


# How long a waiting OpenMP thread spins before it sleeps, as the program sets it for itself
# (src/thread_waiting.cpp) so that its decodings keep their pace beside busy programs.
PROGRAM_SPIN_COUNT = "1000"


def with_pauses(context):
    """The program's time beside whisper-cli's on what the program decodes, and on the recording.

    The program brings speech to one level before decoding it, and on that level Whisper may fall
    back to higher temperatures in other windows than on the recording's own, whoever runs it. Its
    threads also spin less while they wait than whisper-cli's do. What the program adds to
    Whisper's own time shows beside whisper-cli given the same samples and waiting as it does.
    """
    home = Home(context.scratch / "with-pauses")
    home.install_whisper("base")
    home.env |= {"DORSK_ASR_THREADS": THREADS_WITH_PAUSES}
    wav = three_minutes_with_pauses(context)
    levelled = context.scratch / "speech-with-pauses-levelled.wav"
    measure([context.program("level"), wav, levelled])

    def whisper_cli(recording, *, spin_as_the_program=False):
        model = whisper.ggml_model("base")
        options = ["-m", model, "-t", THREADS_WITH_PAUSES, "-l", "en", "-bs", "1", recording]
        command = [WHISPER_CPP / "bin/whisper-cli", *options]
        return (
            ["env", f"GOMP_SPINCOUNT={PROGRAM_SPIN_COUNT}", *command]
            if spin_as_the_program
            else command
        )

    ours, alike, spinning, recording = median(
        [home.program, "transcribe", "--language=en", wav],
        whisper_cli(levelled, spin_as_the_program=True),
        whisper_cli(levelled),
        whisper_cli(wav),
        env=home.environment(),
        rounds=5,
    )
    yield Figure(
        "with pauses, 4 threads / whisper-cli -t 4, same samples, median of 5",
        ours.seconds / alike.seconds,
        at_most=1.05,
    )
    yield Figure(
        "  / whisper-cli -t 4 on them, spinning as by default", ours.seconds / spinning.seconds
    )
    yield Figure("  / whisper-cli -t 4 on the recording as it is", ours.seconds / recording.seconds)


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
        yield from with_pauses(context)
