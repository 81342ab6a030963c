"""Recordings built from a folder of read utterances (`--speech FOLDER`'s `english/`), for the
faults that only longer or mixed speech shows. Each is seeded, so a run builds the same files, and
kept in the asset cache under a name that says how it was made.

- `quieter_talkers`: a long utterance, half a second of silence, then another one 20 dB quieter
  (or as a `Quieter` recipe says: more quietly, under steady or recorded noise, a seeded subset).
- `long_reading`: every utterance four times, shuffled, with pauses between.
- `said_twice`: an utterance, a pause, the same again, a pause, and another one.
- `noise_alone`: a recording of `noise/`, as it is or louder.
- `conversation`: a sentence, a one-word reply by another voice (`words/`), another sentence; as
  often as the reply kinds asked for, with pauses between.
- `call`: not built, but `speakers/`'s recorded call as it is, with its timed text.
- `call_after_a_silence`: a sentence, then long silence, then the recorded call.
"""

import functools
import itertools
import random
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from assets import speech
from assets.cache import cached

QUIETER_DB = 20
GAP = 0.5  # Seconds between the louder and the quieter talker.
SEED = 5  # Of the noise and of the subsets.
HUM_HARMONICS = [1.0, 0.5, 0.35, 0.25, 0.15]  # Amplitudes of 50, 100, ... 250 Hz.
RECORDED_NOISES = ("dishes", "bike")  # Recordings of `noise/`.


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
    said: list[Utterance] = field(default_factory=list)  # The same, an utterance at a time.
    starts: list[float] = field(default_factory=list)  # Where each of them starts, in seconds.
    ends: list[float] = field(default_factory=list)  # And where its recording ends.


def utterances(folder: Path) -> list[Utterance]:
    lines = (folder / "transcripts.tsv").read_text().splitlines()
    return [Utterance(*line.split("\t")) for line in lines]


def samples(folder: Path, utterance: Utterance) -> np.ndarray:
    return np.frombuffer(speech.read_pcm(folder / utterance.name), np.int16)


def silence(seconds: float) -> np.ndarray:
    return np.zeros(round(seconds * speech.RATE), np.int16)


def write(target: Path, *parts: np.ndarray) -> None:
    speech.write_wav(target, np.concatenate(parts).astype(np.int16).tobytes())


@dataclass
class Quieter:
    """How a set of `quieter_talkers` is made. Noise, if any, lies under the whole file, its RMS
    `noise_below_db` below the quieter sentence's, and is seeded by the mix's index: generated
    and steady, or a stretch of a recording."""

    quieter_db: float = QUIETER_DB
    # "hum" (mains at 50 Hz and its harmonics), "pink", or one of RECORDED_NOISES.
    noise: str | None = None
    noise_below_db: float = 0
    subset: int | None = None  # If given, only so many of the mixes, picked by SEED.

    def folder(self) -> str:
        folder = f"quieter-talkers-{self.quieter_db:g}db"
        if self.noise:
            folder += f"-{self.noise}-{self.noise_below_db:g}db-below-seed{SEED}"
        return folder

    def picked(self, count: int) -> list[int]:
        if not self.subset:
            return list(range(count))
        return sorted(random.Random(SEED).sample(range(count), self.subset))

    def noise_for(
        self, quieter: np.ndarray, length: int, index: int, noise_folder: Path
    ) -> np.ndarray | float:
        if not self.noise:
            return 0.0
        rng = np.random.default_rng([SEED, index])
        recorded = {
            name: functools.partial(recorded_noise, noise_folder / f"{name}.flac")
            for name in RECORDED_NOISES
        }
        unit = ({"hum": hum, "pink": pink_noise} | recorded)[self.noise](length, rng)
        level = np.sqrt(np.mean(quieter**2)) * 10 ** (-self.noise_below_db / 20)
        return unit * level


def quieter_talkers(speech_folder: Path, recipe: Quieter | None = None) -> list[Mix]:
    """Each of the four longest utterances of `english/` followed by every third of the others,
    quieter, as the recipe says (by default 20 dB quieter, in silence)."""
    recipe = recipe or Quieter()
    folder = speech_folder / "english"
    everyone = utterances(folder)
    lengths = {u.name: len(samples(folder, u)) for u in everyone}
    longest = sorted(everyone, key=lambda u: lengths[u.name], reverse=True)[:4]
    others = [u for u in everyone if u not in longest][::3]
    pairs = [(louder, quieter) for louder in longest for quieter in others]
    mixes = []
    for index in recipe.picked(len(pairs)):
        louder, quieter = pairs[index]
        name = f"{Path(louder.name).stem}+{Path(quieter.name).stem}"

        def make(target, louder=louder, quieter=quieter, index=index):
            soft = samples(folder, quieter) * 10 ** (-recipe.quieter_db / 20)
            mix = np.concatenate([samples(folder, louder), silence(GAP), np.round(soft)])
            mix += recipe.noise_for(soft, len(mix), index, speech_folder / "noise")
            write(target, np.clip(np.round(mix), -32768, 32767))

        mixes.append(Mix(cached(f"bench/{recipe.folder()}/{name}.wav", make), louder, quieter))
    return mixes


def hum(length: int, rng: np.random.Generator) -> np.ndarray:
    """Mains hum at RMS 1: 50 Hz and four harmonics, weaker as they rise, at random phases."""
    seconds = np.arange(length) / speech.RATE
    tone = sum(
        amplitude * np.sin(2 * np.pi * 50 * harmonic * seconds + rng.uniform(0, 2 * np.pi))
        for harmonic, amplitude in enumerate(HUM_HARMONICS, start=1)
    )
    return tone / np.sqrt(np.mean(tone**2))


def recorded_noise(path: Path, length: int, rng: np.random.Generator) -> np.ndarray:
    """A stretch of a recording of noise at RMS 1, from a random point, the recording repeated
    where it is too short."""
    noise = np.frombuffer(speech.read_pcm(path), np.int16).astype(float)
    start = rng.integers(len(noise))
    stretch = np.tile(noise, (start + length) // len(noise) + 1)[start : start + length]
    return stretch / np.sqrt(np.mean(stretch**2))


def noise_alone(speech_folder: Path, name: str, louder_db: float) -> Path:
    """One of RECORDED_NOISES as a WAV file, `louder_db` above its recorded level."""

    def make(target):
        noise = np.frombuffer(speech.read_pcm(speech_folder / f"noise/{name}.flac"), np.int16)
        write(target, np.clip(np.round(noise * 10 ** (louder_db / 20)), -32768, 32767))

    return cached(f"bench/noise-alone/{name}-{louder_db:g}db-louder.wav", make)


def pink_noise(length: int, rng: np.random.Generator) -> np.ndarray:
    """Noise at RMS 1 whose power falls by 3 dB an octave, as a room's broad noise does."""
    spectrum = np.fft.rfft(rng.standard_normal(length))
    frequencies = np.fft.rfftfreq(length, 1 / speech.RATE)
    spectrum[0] = 0
    spectrum[1:] /= np.sqrt(frequencies[1:])
    noise = np.fft.irfft(spectrum, length)
    return noise / np.sqrt(np.mean(noise**2))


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

    lengths = {u.name: len(samples(folder, u)) / speech.RATE for u in utterances(folder)}
    said = zip(order, pauses, strict=True)
    starts = [0.0, *itertools.accumulate(lengths[u.name] + pause for u, pause in said)][:-1]
    ends = [start + lengths[u.name] for u, start in zip(order, starts, strict=True)]
    name = f"bench/long-reading/seed{seed}-{shortest_pause}-{longest_pause}.wav"
    text = " ".join(u.text for u in order)
    return Reading(cached(name, make), text, order, starts, ends)


def call(speech_folder: Path) -> Reading:
    """The call between two people of `speakers/`, and what is said when, as its timed text (one
    line a saying: file, channel, talker, start, end, text) gives it."""
    recorded = speech_folder / "speakers/two-speakers"
    lines = [
        line.split(maxsplit=5) for line in recorded.with_suffix(".stm").read_text().splitlines()
    ]
    sayings = [(float(start), float(end), text) for _, _, _, start, end, text in lines]

    def make(target):
        speech.write_wav(target, speech.read_pcm(recorded.with_suffix(".flac")))

    return Reading(
        cached("bench/call/two-speakers.wav", make),
        " ".join(text for _, _, text in sayings),
        starts=[start for start, _, _ in sayings],
        ends=[end for _, end, _ in sayings],
    )


SILENCE_BEFORE_THE_CALL = 25  # Seconds after the sentence, before the call's own silence.


def call_after_a_silence(speech_folder: Path) -> Reading:
    """The first sentence of `english/`, seconds of silence and then the recorded call, as a
    meeting goes on after a long quiet."""
    english = speech_folder / "english"
    sentence = utterances(english)[0]
    spoken = samples(english, sentence)
    recorded = call(speech_folder)
    offset = len(spoken) / speech.RATE + SILENCE_BEFORE_THE_CALL

    def make(target):
        the_call = np.frombuffer(speech.read_pcm(recorded.path), np.int16)
        write(target, spoken, silence(SILENCE_BEFORE_THE_CALL), the_call)

    return Reading(
        cached(f"bench/call/after-{SILENCE_BEFORE_THE_CALL}s-of-silence.wav", make),
        f"{sentence.text} {recorded.text}",
        starts=[0.0, *(offset + start for start in recorded.starts)],
        ends=[len(spoken) / speech.RATE, *(offset + end for end in recorded.ends)],
    )


@dataclass
class SaidTwice:
    path: Path
    sentence: Utterance  # Said twice in a row,
    then: Utterance  # and then this.


def said_twice(folder: Path, count: int) -> list[SaidTwice]:
    """Seeded pairs of utterances, the first said twice with pauses of 1 to 3 s after each
    saying."""
    rng = random.Random(SEED)
    files = []
    for index in range(count):
        sentence, then = rng.sample(utterances(folder), 2)
        pauses = [rng.uniform(1, 3), rng.uniform(1, 3)]

        def make(target, sentence=sentence, then=then, pauses=pauses):
            saying = samples(folder, sentence)
            write(
                target,
                saying,
                silence(pauses[0]),
                saying,
                silence(pauses[1]),
                samples(folder, then),
                silence(1),
            )

        path = cached(f"bench/said-twice-seed{SEED}/{index}.wav", make)
        files.append(SaidTwice(path, sentence, then))
    return files


PLAIN, INSIDE, TWICE, QUIETER = "plain", "inside a word before", "said twice", "10 dB quieter"
REPLY_KINDS = [PLAIN, INSIDE, TWICE, QUIETER]
REPLY_GAP = (0.2, 1.0)  # Seconds of silence before a reply and after it, at random between.
SAID_AGAIN_AFTER = 0.5  # Seconds between the sayings of a reply said twice,
TWICE_WORD = "yes"  # which is this word.
REPLY_QUIETER_DB = 10
TRIPLE_PAUSE = (1.0, 3.0)  # Seconds between the triples of a conversation.


@dataclass
class Reply:
    word: str
    kind: str
    sayings: list[float]  # Where each saying starts, in seconds.
    seconds: float  # How long one saying lasts.
    said_at: list[int]  # Where each saying is in its conversation's `said`.

    @property
    def end(self) -> float:
        return self.sayings[-1] + self.seconds


@dataclass
class Conversation:
    path: Path
    said: list[str]  # Every sentence and saying of a reply, in order.
    replies: list[Reply]


def conversation(speech_folder: Path, name: str, kinds: list[str]) -> Conversation:
    """A triple for each of `kinds`: a sentence of `english/`, a reply of `words/` (by another
    voice, at the sentence's level unless quieter) and another sentence. Seeded by the name."""
    rng = random.Random(f"{SEED}-{name}")
    english, words = speech_folder / "english", speech_folder / "words"
    sentences, clips = utterances(english), utterances(words)
    parts, said, replies = [], [], []
    for index, kind in enumerate(kinds):
        if index:
            parts.append(silence(rng.uniform(*TRIPLE_PAUSE)))
        before, clip, after = _pick_triple(rng, kind, sentences, clips)
        first, reply = samples(english, before).astype(float), samples(words, clip)
        saying = reply * _level(first, reply, kind)
        parts += [first, silence(rng.uniform(*REPLY_GAP))]
        starts = [_seconds(parts)]
        parts.append(saying)
        if kind == TWICE:
            parts.append(silence(SAID_AGAIN_AFTER))
            starts.append(_seconds(parts))
            parts.append(saying)
        parts += [silence(rng.uniform(*REPLY_GAP)), samples(english, after)]
        places = [len(said) + 1 + saying for saying in range(len(starts))]
        said += [before.text, *[clip.text] * len(starts), after.text]
        replies.append(Reply(clip.text, kind, starts, len(saying) / speech.RATE, places))
    parts.append(silence(1))

    def make(target):
        write(target, np.clip(np.round(np.concatenate(parts)), -32768, 32767))

    return Conversation(cached(f"bench/replies-seed{SEED}/{name}.wav", make), said, replies)


def short_conversations(speech_folder: Path, each: int) -> list[Conversation]:
    """`each` conversations of one triple for every reply kind."""
    return [
        conversation(speech_folder, f"short-{index}-{kind.replace(' ', '-')}", [kind])
        for index in range(each)
        for kind in REPLY_KINDS
    ]


def long_conversations(speech_folder: Path, count: int) -> list[Conversation]:
    """`count` conversations of eight triples, two of each reply kind, in a seeded order."""
    files = []
    for index in range(count):
        kinds = REPLY_KINDS * 2
        random.Random(f"{SEED}-long-{index}").shuffle(kinds)
        files.append(conversation(speech_folder, f"long-{index}", kinds))
    return files


def _pick_triple(rng, kind, sentences, clips) -> tuple[Utterance, Utterance, Utterance]:
    """Neither sentence says the reply's word; before a reply of the kind INSIDE, the sentence has
    a longer word with the reply's letters in it ("not" before "no")."""
    if kind == INSIDE:
        pairs = [
            (clip, sentence)
            for clip in clips
            for sentence in sentences
            if any(clip.text in word and clip.text != word for word in sentence.text.split())
        ]
        clip, before = rng.choice(pairs)
    else:
        clip = rng.choice([c for c in clips if kind != TWICE or c.text == TWICE_WORD])
        before = rng.choice([s for s in sentences if clip.text not in s.text.split()])
    others = [s for s in sentences if s != before and clip.text not in s.text.split()]
    return before, clip, rng.choice(others)


def _level(sentence: np.ndarray, reply: np.ndarray, kind: str) -> float:
    """The gain that brings the reply to the sentence's RMS, or REPLY_QUIETER_DB below it."""
    gain = np.sqrt(np.mean(sentence**2) / np.mean(reply.astype(float) ** 2))
    return gain * 10 ** (-REPLY_QUIETER_DB / 20) if kind == QUIETER else gain


def _seconds(parts: list[np.ndarray]) -> float:
    return sum(len(part) for part in parts) / speech.RATE
