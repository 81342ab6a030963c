"""What the file road costs beside whisper-cli on the quarter-hour readings (`--speech FOLDER`):
base, four threads, each run in turn with whisper-cli on the same recording as it is."""

import built_speech
import speech_roads
from assets import whisper
from assets.cache import WHISPER_CPP
from measuring import Figure, fastest
from support.home import Home

# Two readings with other pauses: a three-minute file hides what the second look costs.
READINGS = [(7, 0.6, 4.0), (11, 0.3, 8.0)]
MOST = 1.05


def run(context):
    if not context.speech:
        print("(the readings' cost needs --speech FOLDER)")
        return
    home = speech_roads.with_threads(Home(context.scratch / "home-base"))
    home.install_whisper("base")
    for seed, shortest, longest in READINGS:
        reading = built_speech.long_reading(context.speech / "english", seed, shortest, longest)
        cli = [WHISPER_CPP / "bin/whisper-cli", "-m", whisper.ggml_model("base")]
        cli += ["-t", speech_roads.THREADS, "-l", "en", "-bs", "1", reading.path]
        ours, theirs = fastest(
            [home.program, "transcribe", "--language=en", reading.path],
            cli,
            env=home.environment(),
            rounds=2,
        )
        yield Figure(
            f"long reading, seed {seed}: the file road / whisper-cli, base, 4 threads, the faster "
            "of two turns",
            ours.seconds / theirs.seconds,
            at_most=MOST,
        )
