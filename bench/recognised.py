"""Which words of a reference a road's text recognised in their place."""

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
