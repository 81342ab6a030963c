"""Noise alone (`--speech FOLDER`, with its `noise/`): the segments that each road and model writes
over a minute of washing dishes or an exercise bike, as recorded and 20 dB louder, which is about
the level of the read speech. whisper-cli writes only its notes on what is not speech there
("[Music]"), which the program leaves out; the program must write nothing."""

import re

import built_speech
import speech_roads
from measuring import Figure

MODELS = ["tiny", "base"]
LOUDER_DB = [0, 20]
NOTE = re.compile(r"^\s*[\[(][^\])]*[\])]\s*$")  # "[Music]", "(water running)".


def run(context):
    if not context.speech:
        print("(noise alone needs --speech FOLDER)")
        return
    files = {
        f"{name}, {louder:g} dB louder": built_speech.noise_alone(context.speech, name, louder)
        for name in built_speech.RECORDED_NOISES
        for louder in LOUDER_DB
    }
    for size in MODELS:
        heard = speech_roads.every_road(context.scratch, size, list(files.values()))
        for index, what in enumerate(files):
            cli = [s for s in heard[speech_roads.CLI][index] if not NOTE.match(s.text)]
            yield Figure(
                f"noise alone, {what}, {size}: whisper-cli's segments of text", len(cli), ""
            )
            for road in (speech_roads.PLAIN, speech_roads.GATED):
                written = [s for s in heard[road][index] if s.text.strip()]
                yield Figure(f"  {road}: segments", len(written), "", at_most=0)
                for segment in written:
                    print(f"    {speech_roads.timed(segment)}")
