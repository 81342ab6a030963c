"""Quarter-hour readings (`--speech FOLDER`): word errors and the longest run of one text in a
row, on each road beside whisper-cli with timestamps, for the models that fall into loops."""

import itertools

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from measuring import Figure
from support.home import Home

MODELS = ["tiny", "base"]
# Seed and pauses: both orders have sent the models into loops.
READINGS = [(7, 0.6, 4.0), (11, 0.3, 8.0)]
MOST_POINTS_ABOVE_CLI = 1
LONGEST_RUN = 3


def run(context):
    if not context.speech:
        print("(long readings need --speech FOLDER)")
        return
    folder = context.speech / "english"
    readings = [built_speech.long_reading(folder, *recipe) for recipe in READINGS]
    normalise = EnglishTextNormalizer()
    for size in MODELS:
        with speech_roads.with_threads(Home(context.scratch / f"home-{size}")) as home:
            home.install_whisper(size)
            app = home.start()
            app.call("set_language", language="en")
            for (seed, shortest, longest), reading in zip(READINGS, readings, strict=True):
                truth = normalise(reading.text)
                cli = speech_roads.whisper_cli(size, reading.path)
                roads = {
                    "the file road": speech_roads.terminal(home, reading.path),
                    "the file road with the speech gate": speech_roads.gated(app, reading.path),
                }
                cli_rate = 100 * jiwer.wer(truth, normalise(" ".join(cli)))
                what = f"{size}, seed {seed}, pauses {shortest}-{longest} s"
                yield Figure(f"long reading, {what}: whisper-cli word errors", cli_rate, "%")
                yield Figure("  whisper-cli: longest run of one text", longest_run(cli), "")
                for road, segments in roads.items():
                    rate = 100 * jiwer.wer(truth, normalise(" ".join(segments)))
                    yield Figure(f"  {road}: word errors", rate, "%")
                    yield Figure(
                        f"  {road}: points above whisper-cli",
                        rate - cli_rate,
                        "pt",
                        at_most=MOST_POINTS_ABOVE_CLI,
                    )
                    yield Figure(
                        f"  {road}: longest run of one text",
                        longest_run(segments),
                        "",
                        at_most=LONGEST_RUN,
                    )
            app.terminate()


def longest_run(segments) -> int:
    texts = ["".join(filter(str.isalnum, text.lower())) for text in segments]
    return max((len(list(run)) for _, run in itertools.groupby(texts)), default=0)
