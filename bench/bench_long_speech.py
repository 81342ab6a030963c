"""Quarter-hour readings (`--speech FOLDER`): word errors, the longest run of one text in a row,
the longest stretch of words lost and of words written that the reading does not say, the sayings
lost that whisper-cli kept, the segments that overlap the one before them, those of several words
stamped in almost no time (a text put where its speech is not) and those written in a pause, on
each road beside whisper-cli with timestamps, for the models that fall into loops or drop
sentences.

The checks (`--checks`) take the first two readings with each model, and the fourth to the
seventh with tiny and base.

With `--details`, each road also prints the reference's words of its longest stretch lost that
whisper-cli kept, where in the reading they were said and the road's segments there, each saying
lost that whisper-cli kept, the times and texts of each pair of overlapping segments, and each
segment in almost no time."""

import itertools
from functools import partial

from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from measuring import Figure
from recognised import Heard, normalised, sayings_lost
from support.home import Home

MODELS = ["tiny", "base", "small"]
# Seed and pauses: the first two orders have sent the models into loops, and tiny lost sentences
# in the first three. In the fourth, tiny and base wrote a sentence over the speech of the one
# before it, which was lost. In the fifth, tiny wrote a sentence early, over another's speech and
# into a pause, and where it was said lost its first words. In the sixth, tiny wrote a sentence
# said twice once, and each text after it a sentence early, so that a saying was lost. In the
# seventh, tiny made a sentence up in a fraction of a second, and base stamped a sentence's last
# words in one.
READINGS = [
    (7, 0.6, 4.0),
    (11, 0.3, 8.0),
    (19, 0.5, 6.0),
    (29, 0.4, 5.0),
    (23, 0.4, 6.0),
    (43, 0.5, 5.0),
    (41, 0.3, 7.0),
]
# Points of word errors above whisper-cli that a road may give: tiny none, base and small one.
MOST_POINTS_ABOVE_CLI = {"tiny": 0, "base": 1, "small": 1}
LONGEST_RUN = 3
# A lost sentence, not a word or two that the alignment counts as missing.
LONGEST_LOST_STRETCH = 7
# Words written that nobody said there: part of a sentence written twice, or made up where a window
# was cut in the middle of a saying; not a few words heard otherwise. Tiny's decoding changes with
# the processor, and it hears some words otherwise wherever it decodes them, so it is not held to it.
LONGEST_ADDED_STRETCH = {"tiny": None, "base": 7, "small": 7}
# The checks: each model on the two readings that have sent tiny and base into loops, where small
# has lost a sentence on the first where Whisper's times slid; tiny and base on the last four too.
CHECKED = {
    "tiny": READINGS[:2] + READINGS[3:],
    "base": READINGS[:2] + READINGS[3:],
    "small": READINGS[:2],
}


def run(context):
    if not context.speech:
        print("(long readings need --speech FOLDER)")
        return
    folder = context.speech / "english"
    plan = CHECKED if context.checks else {size: READINGS for size in MODELS}
    for size, recipes in plan.items():
        with speech_roads.with_threads(Home(context.scratch / f"home-{size}")) as home:
            home.install_whisper(size)
            app = home.start()
            app.call("set_language", language="en")
            for seed, shortest, longest in recipes:
                reading = built_speech.long_reading(folder, seed, shortest, longest)
                what = f"{size}, seed {seed}, pauses {shortest}-{longest} s"
                roads = {
                    "the file road": partial(speech_roads.terminal, home, reading.path),
                    "the file road with the speech gate": partial(
                        speech_roads.gated, app, reading.path
                    ),
                }
                yield from one_reading(context, what, size, reading, roads)
            app.terminate()


def one_reading(context, what, size, reading, roads):
    """whisper-cli's figures on the reading, then each road's beside them."""
    normalise = EnglishTextNormalizer()
    truth = normalise(reading.text)
    cli = speech_roads.whisper_cli(size, reading.path)
    cli_heard = Heard(truth, normalise(" ".join(speech_roads.texts(cli))))
    yield Figure(f"long reading, {what}: whisper-cli word errors", cli_heard.rate, "%")
    yield Figure("  whisper-cli: words lost", cli_heard.deletions, "")
    yield Figure("  whisper-cli: longest run of one text", longest_run(cli), "")
    yield Figure("  whisper-cli: longest stretch of words lost", cli_heard.longest_lost(), "")
    yield Figure("  whisper-cli: longest stretch of words added", cli_heard.longest_added, "")
    yield Figure(
        f"  whisper-cli: segments that start more than {speech_roads.OVERLAP} s before the one before them ends",
        len(speech_roads.overlapping(cli)),
        "",
    )
    cli_squeezed = len(speech_roads.squeezed(cli))
    yield Figure("  whisper-cli: segments of several words in almost no time", cli_squeezed, "")
    spoken = list(zip(reading.starts, reading.ends, strict=True))
    cli_in_pauses = len(speech_roads.where_nobody_speaks(cli, spoken))
    yield Figure("  whisper-cli: segments of several words where nobody speaks", cli_in_pauses, "")
    sayings = [normalised(utterance.text) for utterance in reading.said]
    places = Places(reading, truth, normalise) if context.details else None
    for road, transcribe in roads.items():
        segments = transcribe()
        heard = Heard(truth, normalise(" ".join(speech_roads.texts(segments))))
        yield Figure(f"  {road}: word errors", heard.rate, "%")
        yield Figure(
            f"  {road}: points above whisper-cli",
            heard.rate - cli_heard.rate,
            "pt",
            at_most=MOST_POINTS_ABOVE_CLI[size],
        )
        yield Figure(f"  {road}: words lost", heard.deletions, "")
        yield Figure(
            f"  {road}: longest run of one text", longest_run(segments), "", at_most=LONGEST_RUN
        )
        yield Figure(
            f"  {road}: longest stretch of words lost that whisper-cli kept",
            heard.longest_lost(cli_heard),
            "",
            at_most=LONGEST_LOST_STRETCH,
        )
        yield Figure(
            f"  {road}: longest stretch of words added",
            heard.longest_added,
            "",
            at_most=LONGEST_ADDED_STRETCH[size],
        )
        lost_sayings = sayings_lost(sayings, segments, cli)
        yield Figure(
            f"  {road}: sayings lost that whisper-cli kept", len(lost_sayings), "", at_most=0
        )
        overlaps = speech_roads.overlapping(segments)
        yield Figure(
            f"  {road}: segments that start more than {speech_roads.OVERLAP} s before the one before them ends",
            len(overlaps),
            "",
            at_most=0,
        )
        squeezed = speech_roads.squeezed(segments)
        yield Figure(
            f"  {road}: segments of several words in almost no time",
            len(squeezed),
            "",
            at_most=cli_squeezed,
        )
        in_pauses = speech_roads.where_nobody_speaks(segments, spoken)
        yield Figure(
            f"  {road}: segments of several words where nobody speaks",
            len(in_pauses),
            "",
            at_most=cli_in_pauses,
        )
        if places:
            places.show_lost(heard.worst_lost(cli_heard), segments)
            for i in lost_sayings:
                print(f"    saying lost: {reading.said[i].text!r} at {reading.starts[i]:.2f} s")
            show_overlaps(overlaps)
            for segment in squeezed:
                print(f"    squeezed: {speech_roads.timed(segment)}")
            for segment in in_pauses:
                print(f"    where nobody speaks: {speech_roads.timed(segment)}")


def longest_run(segments) -> int:
    texts = ["".join(filter(str.isalnum, text.lower())) for text in speech_roads.texts(segments)]
    return max((len(list(run)) for _, run in itertools.groupby(texts)), default=0)


def show_overlaps(overlaps) -> None:
    for before, segment in overlaps:
        print(f"    overlap: {speech_roads.timed(before)}")
        print(f"         and {speech_roads.timed(segment)}")


class Places:
    """Where in a reading each word of its normalised reference was said."""

    def __init__(self, reading, truth: str, normalise):
        self.words = truth.split()
        counts = [len(normalise(utterance.text).split()) for utterance in reading.said]
        # The reading normalised as a whole and an utterance at a time may split words apart
        # otherwise; then the times are left out.
        self.said = []
        if sum(counts) == len(self.words):
            ends = [*reading.starts[1:], float("inf")]
            for utterance, start, end, count in zip(
                reading.said, reading.starts, ends, counts, strict=True
            ):
                self.said += [(utterance.name, start, end)] * count  # Until the next one starts.

    def show_lost(self, stretch: range, segments) -> None:
        if not stretch:
            return
        print(f"    longest lost, words {stretch.start}-{stretch.stop - 1} of the reference:")
        print(f"      {' '.join(self.words[stretch.start : stretch.stop])!r}")
        if not self.said:
            return
        said = self.said[stretch.start : stretch.stop]
        names = ", ".join(dict.fromkeys(name for name, _, _ in said))
        start, end = said[0][1], said[-1][2]
        print(f"      said in {names}, from {start:.2f} s to {end:.2f} s; the road wrote there:")
        for segment in segments:
            if segment.start < end and segment.end > start and segment.text.strip():
                print(f"        {speech_roads.timed(segment)}")
