"""Recordings built from a folder of read utterances (`--speech FOLDER`'s `english/`), for the
faults that only longer or mixed speech shows. Each is seeded, so a run builds the same files, and
kept in the asset cache under a name that says how it was made.

- `quieter_talkers`: a long utterance, half a second of silence, then another one 20 dB quieter.
- `long_reading`: every utterance four times, shuffled, with pauses between.
"""

import random
from dataclasses import dataclass
from pathlib import Path

import numpy as np

from assets import speech
from assets.cache import cached

QUIETER_DB = 20
GAP = 0.5  # Seconds between the louder and the quieter talker.


@dataclass
class Utterance:
    name: str
    text: str


@dataclass
class Mix:
    path: Path
    louder: Utterance
    quieter: Utterance


@dataclass
class Reading:
    path: Path
    text: str  # What is said, in order.


def utterances(folder: Path) -> list[Utterance]:
    lines = (folder / "transcripts.tsv").read_text().splitlines()
    return [Utterance(*line.split("\t")) for line in lines]


def samples(folder: Path, utterance: Utterance) -> np.ndarray:
    return np.frombuffer(speech.read_pcm(folder / utterance.name), np.int16)


def silence(seconds: float) -> np.ndarray:
    return np.zeros(round(seconds * speech.RATE), np.int16)


def write(target: Path, *parts: np.ndarray) -> None:
    speech.write_wav(target, np.concatenate(parts).astype(np.int16).tobytes())


def quieter_talkers(folder: Path) -> list[Mix]:
    """Each of the four longest utterances followed by every third of the others, quieter."""
    everyone = utterances(folder)
    lengths = {u.name: len(samples(folder, u)) for u in everyone}
    longest = sorted(everyone, key=lambda u: lengths[u.name], reverse=True)[:4]
    others = [u for u in everyone if u not in longest][::3]
    scale = 10 ** (-QUIETER_DB / 20)
    mixes = []
    for louder in longest:
        for quieter in others:
            name = f"{Path(louder.name).stem}+{Path(quieter.name).stem}"

            def make(target, louder=louder, quieter=quieter):
                soft = np.round(samples(folder, quieter) * scale)
                write(target, samples(folder, louder), silence(GAP), soft)

            path = cached(f"bench/quieter-talkers-{QUIETER_DB}db/{name}.wav", make)
            mixes.append(Mix(path, louder, quieter))
    return mixes


def long_reading(folder: Path, seed: int, shortest_pause: float, longest_pause: float) -> Reading:
    """Every utterance four times in an order that the seed shuffles, with pauses of random length
    between them."""
    rng = random.Random(seed)
    order = utterances(folder) * 4
    rng.shuffle(order)
    pauses = [rng.uniform(shortest_pause, longest_pause) for _ in order]

    def make(target):
        parts = []
        for utterance, pause in zip(order, pauses, strict=True):
            parts += [samples(folder, utterance), silence(pause)]
        write(target, *parts)

    name = f"bench/long-reading/seed{seed}-{shortest_pause}-{longest_pause}.wav"
    return Reading(cached(name, make), " ".join(u.text for u in order))
