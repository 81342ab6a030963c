"""Quarter-hour readings (`--speech FOLDER`): word errors, the longest run of one text in a row and
the longest stretch of words lost, on each road beside whisper-cli with timestamps, for the models
that fall into loops or drop sentences."""

import itertools

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from measuring import Figure
from support.home import Home

MODELS = ["tiny", "base"]
# Seed and pauses: the first two orders have sent the models into loops, and tiny lost sentences
# in all three.
READINGS = [(7, 0.6, 4.0), (11, 0.3, 8.0), (19, 0.5, 6.0)]
MOST_POINTS_ABOVE_CLI = 1
LONGEST_RUN = 3
# A lost sentence, not a word or two that the alignment counts as missing.
LONGEST_LOST_STRETCH = 7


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
                cli_heard = Heard(truth, normalise(" ".join(cli)))
                what = f"{size}, seed {seed}, pauses {shortest}-{longest} s"
                yield Figure(f"long reading, {what}: whisper-cli word errors", cli_heard.rate, "%")
                yield Figure("  whisper-cli: words lost", cli_heard.deletions, "")
                yield Figure("  whisper-cli: longest run of one text", longest_run(cli), "")
                yield Figure(
                    "  whisper-cli: longest stretch of words lost", cli_heard.longest_lost(), ""
                )
                for road, segments in roads.items():
                    heard = Heard(truth, normalise(" ".join(segments)))
                    yield Figure(f"  {road}: word errors", heard.rate, "%")
                    yield Figure(
                        f"  {road}: points above whisper-cli",
                        heard.rate - cli_heard.rate,
                        "pt",
                        at_most=MOST_POINTS_ABOVE_CLI,
                    )
                    yield Figure(f"  {road}: words lost", heard.deletions, "")
                    yield Figure(
                        f"  {road}: longest run of one text",
                        longest_run(segments),
                        "",
                        at_most=LONGEST_RUN,
                    )
                    yield Figure(
                        f"  {road}: longest stretch of words lost that whisper-cli kept",
                        heard.longest_lost(cli_heard),
                        "",
                        at_most=LONGEST_LOST_STRETCH,
                    )
            app.terminate()


class Heard:
    """What a road heard of the reference text, word by word."""

    def __init__(self, truth: str, text: str):
        aligned = jiwer.process_words(truth, text)
        self.rate = 100 * aligned.wer
        self.deletions = aligned.deletions
        self.lost = [False] * len(truth.split())
        for chunk in aligned.alignments[0]:
            if chunk.type == "delete":
                self.lost[chunk.ref_start_idx : chunk.ref_end_idx] = [True] * (
                    chunk.ref_end_idx - chunk.ref_start_idx
                )

    def longest_lost(self, kept_by=None) -> int:
        """The most words of the reference in a row that this road lost and, if given, `kept_by`
        did not."""
        kept = kept_by.lost if kept_by else [False] * len(self.lost)
        gone = [lost and not other for lost, other in zip(self.lost, kept, strict=True)]
        return max(
            (len(list(run)) for is_gone, run in itertools.groupby(gone) if is_gone), default=0
        )


def longest_run(segments) -> int:
    texts = ["".join(filter(str.isalnum, text.lower())) for text in segments]
    return max((len(list(run)) for _, run in itertools.groupby(texts)), default=0)
