"""A recorded call between two people (`--speech FOLDER`, with its `speakers/`), which opens with
seven seconds of silence: on each road and model beside whisper-cli, the segments written before
anyone speaks, the word errors against the call's timed text and the longest stretch of words
added. After seconds of silence, Whisper times the words of a first window decoded from the
recording's start seconds early, and writes its last sentences again; whisper-cli does so with
base."""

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


def run(context):
    if not context.speech:
        print("(the recorded call needs --speech FOLDER)")
        return
    call = built_speech.call(context.speech)
    normalise = EnglishTextNormalizer()
    truth = normalise(call.text)
    first_said = call.starts[0] - FRINGE
    for size in MODELS:
        heard = speech_roads.every_road(context.scratch, size, [call.path])
        cli = heard[speech_roads.CLI][0]
        cli_heard = Heard(truth, normalise(" ".join(speech_roads.texts(cli))))
        yield Figure(f"recorded call, {size}: whisper-cli word errors", cli_heard.rate, "%")
        yield Figure("  whisper-cli: longest stretch of words added", cli_heard.longest_added, "")
        early = [segment for segment in cli if segment.end < first_said]
        yield Figure("  whisper-cli: segments before anyone speaks", len(early), "")
        for road in (speech_roads.PLAIN, speech_roads.GATED):
            segments = heard[road][0]
            road_heard = Heard(truth, normalise(" ".join(speech_roads.texts(segments))))
            yield Figure(
                f"  {road}: word errors",
                road_heard.rate,
                "%",
                at_most=cli_heard.rate + MOST_POINTS_ABOVE_CLI,
            )
            yield Figure(
                f"  {road}: longest stretch of words added",
                road_heard.longest_added,
                "",
                at_most=LONGEST_ADDED_STRETCH[size],
            )
            early = [segment for segment in segments if segment.end < first_said]
            yield Figure(f"  {road}: segments before anyone speaks", len(early), "", at_most=0)
            for segment in segments:
                print(f"    {speech_roads.timed(segment)}")
