"""When a live session's words reach the front end, against when they were played: the first
partial of each recording, the partials' cadence while it is spoken, the lag from its end to the
next final, and which recording each final belongs to. Spans are (start, end) in seconds from the
start of the reading aloud; instants are `time.monotonic`, as `App.timed_events` gives them."""

import itertools
import statistics
from dataclasses import dataclass

from support.live import SEGMENT

AFTER_THE_END = 2.0  # A first partial that comes this long after a recording still counts.
LONGEST_LAG = 10.0  # A final later than this after a recording is taken for a later one's.


@dataclass
class Timing:
    first_partial: (
        float | None
    )  # Median seconds from the start of a recording to its first partial.
    cadence: float | None  # Median seconds between two partials while a recording is spoken.
    lag: float | None  # Median seconds from the end of a recording to the next final.


def timing(app, spans: list[tuple[float, float]], began: float) -> Timing:
    """Of a reading aloud whose SPANS began to play at BEGAN."""
    segments = app.timed_events(SEGMENT)
    partials = [at for at, s in segments if not s["isFinal"]]
    finals = [at for at, s in segments if s["isFinal"]]
    firsts, gaps, lags = [], [], []
    for start, end in ((began + start, began + end) for start, end in spans):
        if heard := [at for at in partials if start <= at <= end + AFTER_THE_END]:
            firsts.append(heard[0] - start)
        during = [at for at in partials if start <= at <= end]
        gaps += [later - earlier for earlier, later in itertools.pairwise(during)]
        final = next((at for at in finals if at >= end), None)
        if final is not None and final - end <= LONGEST_LAG:
            lags.append(final - end)
    return Timing(median(firsts), median(gaps), median(lags))


def texts_by_recording(finals: list[dict], spans, origin_ms: int) -> list[str]:
    """The finals' text for each span, a final going to the span nearest to its middle. ORIGIN_MS
    is the session's audio position when the reading began."""

    def distance(span, seconds):
        return max(span[0] - seconds, seconds - span[1], 0)

    texts = [[] for _ in spans]
    for final in finals:
        middle = ((final["startMs"] + final["endMs"]) / 2 - origin_ms) / 1000
        nearest = min(range(len(spans)), key=lambda i: distance(spans[i], middle))
        texts[nearest].append(final["text"])
    return [" ".join(text) for text in texts]


def median(values: list[float]) -> float | None:
    return statistics.median(values) if values else None
