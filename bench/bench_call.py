"""A recorded call between two people (`--speech FOLDER`, with its `speakers/`), which opens with
seven seconds of silence, as it is and after a sentence and long silence: on each road and model
beside whisper-cli, the segments written where nobody speaks, the word errors against the timed
text and the longest stretch of words added. After seconds of silence, Whisper times the words of a
window begun in it seconds early, some where nobody speaks yet, and writes its last sentences
again; whisper-cli does so with base."""

from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from bench_long_speech import LONGEST_ADDED_STRETCH
from measuring import Figure
from recognised import Heard

MODELS = ["tiny", "base"]
FRINGE = 0.5  # Seconds by which Whisper's times are off, as its words fade in and out.
# A few of the call's 81 words heard otherwise: the program decodes it from another start than
# whisper-cli does, and tiny's decoding changes with the processor.
MOST_POINTS_ABOVE_CLI = 5
ROADS = [speech_roads.PLAIN, speech_roads.GATED]


def outside_every_saying(segments, reading) -> int:
    """How many of `segments` lie wholly outside every saying of `reading` and its fringes."""
    sayings = list(zip(reading.starts, reading.ends, strict=True))

    def meets_a_saying(segment) -> bool:
        return any(
            segment.start < end + FRINGE and segment.end > start - FRINGE for start, end in sayings
        )

    return sum(not meets_a_saying(segment) for segment in segments)


def run(context):
    if not context.speech:
        print("(the recorded call needs --speech FOLDER)")
        return
    # The gate cuts the long silence out, so that what it hears of the sentence and the call
    # together does not depend on it: only the call bounds its word errors.
    readings = {
        "recorded call": (built_speech.call(context.speech), ROADS),
        "call after a sentence and silence": (
            built_speech.call_after_a_silence(context.speech),
            [speech_roads.PLAIN],
        ),
    }
    for size in MODELS:
        paths = [reading.path for reading, _ in readings.values()]
        heard = speech_roads.every_road(context.scratch, size, paths)
        for i, (name, (reading, bounded)) in enumerate(readings.items()):
            roads = {road: runs[i] for road, runs in heard.items()}
            yield from figures_of(f"{name}, {size}", reading, roads, size, bounded)


def figures_of(title, reading, heard, size, errors_bounded_on):
    normalise = EnglishTextNormalizer()
    truth = normalise(reading.text)
    cli = heard[speech_roads.CLI]
    cli_heard = Heard(truth, normalise(" ".join(speech_roads.texts(cli))))
    yield Figure(f"{title}: whisper-cli word errors", cli_heard.rate, "%")
    yield Figure("  whisper-cli: longest stretch of words added", cli_heard.longest_added, "")
    yield Figure(
        "  whisper-cli: segments where nobody speaks", outside_every_saying(cli, reading), ""
    )
    for road in ROADS:
        segments = heard[road]
        road_heard = Heard(truth, normalise(" ".join(speech_roads.texts(segments))))
        yield Figure(
            f"  {road}: word errors",
            road_heard.rate,
            "%",
            at_most=cli_heard.rate + MOST_POINTS_ABOVE_CLI if road in errors_bounded_on else None,
        )
        yield Figure(
            f"  {road}: longest stretch of words added",
            road_heard.longest_added,
            "",
            at_most=LONGEST_ADDED_STRETCH[size],
        )
        yield Figure(
            f"  {road}: segments where nobody speaks",
            outside_every_saying(segments, reading),
            "",
            at_most=0,
        )
        for segment in segments:
            print(f"    {speech_roads.timed(segment)}")
