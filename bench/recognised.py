"""Which words of a reference a road's text recognised in their place."""

import itertools

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

import speech_roads


def normalised(text: str) -> list[str]:
    return EnglishTextNormalizer()(text).split()


def words_recognised(parts: list[list[str]], segments) -> list[list[bool]]:
    """For each part of the reference (normalised words, said in this order), whether each of its
    words is where jiwer's alignment of the segments' whole text finds it the same."""
    truth = [word for part in parts for word in part]
    heard = " ".join(normalised(" ".join(speech_roads.texts(segments)))) or "-"
    hits = [False] * len(truth)
    for chunk in jiwer.process_words(" ".join(truth), heard).alignments[0]:
        if chunk.type == "equal":
            hits[chunk.ref_start_idx : chunk.ref_end_idx] = [True] * (
                chunk.ref_end_idx - chunk.ref_start_idx
            )
    found, start = [], 0
    for part in parts:
        found.append(hits[start : start + len(part)])
        start += len(part)
    return found


class Heard:
    """What a road heard of the reference text, word by word."""

    def __init__(self, truth: str, text: str):
        aligned = jiwer.process_words(truth, text)
        self.rate = 100 * aligned.wer
        self.deletions = aligned.deletions
        self.lost = [False] * len(truth.split())
        # The most words in a row written where the reference has none.
        self.longest_added = max(
            (
                chunk.hyp_end_idx - chunk.hyp_start_idx
                for chunk in aligned.alignments[0]
                if chunk.type == "insert"
            ),
            default=0,
        )
        for chunk in aligned.alignments[0]:
            if chunk.type == "delete":
                self.lost[chunk.ref_start_idx : chunk.ref_end_idx] = [True] * (
                    chunk.ref_end_idx - chunk.ref_start_idx
                )

    def longest_lost(self, kept_by=None) -> int:
        """The most words of the reference in a row that this road lost and, if given, `kept_by`
        did not."""
        return len(self.worst_lost(kept_by))

    def worst_lost(self, kept_by=None) -> range:
        """Where in the reference's words that longest stretch lies (the first, if several)."""
        kept = kept_by.lost if kept_by else [False] * len(self.lost)
        gone = [lost and not other for lost, other in zip(self.lost, kept, strict=True)]
        worst, start = range(0), 0
        for is_gone, run in itertools.groupby(gone):
            length = len(list(run))
            if is_gone and length > len(worst):
                worst = range(start, start + length)
            start += length
        return worst


# A saying is kept where at least half of its words are recognised in their place, and lost where
# fewer than a quarter are: in between, a road heard it, but otherwise.
KEPT_SHARE = 0.5
LOST_SHARE = 0.25


def sayings_lost(parts: list[list[str]], segments, kept_by) -> list[int]:
    """The parts of the reference, each a saying, that the segments lost and `kept_by`, another
    road's segments, kept. Alignment finds a saying lost where a text written in its place, such
    as another sentence written again, leaves no stretch of words missing."""
    shares = [share(found) for found in words_recognised(parts, segments)]
    kept = [share(found) for found in words_recognised(parts, kept_by)]
    return [
        i
        for i, (ours, theirs) in enumerate(zip(shares, kept, strict=True))
        if theirs >= KEPT_SHARE and ours < LOST_SHARE
    ]


def share(found: list[bool]) -> float:
    return sum(found) / len(found) if found else 1.0
