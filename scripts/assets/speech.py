"""Recordings with known words: mono, 16 kHz, 16 bit, with the plain 44-byte WAV header."""

import functools
import subprocess
import wave
from pathlib import Path

from assets.cache import WHISPER_CPP, cached, hub_file

RATE = 16000
# The digests of each voice's model and of its configuration.
VOICES = {
    "john": (
        "789c6c875726e627ddee93d51d8727859abe9c091c3d141591f4b83c2072e988",
        "af60f177b6b550f3d7a302720c0fb89e7f94a82b5dca464775ef63b1c69ba09a",
    ),
    "ljspeech": (
        "6f52a751e2349abe7a76735eb09dc1875298c77ea2342ffd2fef79ff81b87f22",
        "141d612cc0a95ed7efc1ca936b845c2364967f2e9217c5dbfcf69fc4d6c65860",
    ),
}
# Synthesised: name -> (voice, words). "jfk" is real speech, eleven seconds of it.
SENTENCES = {
    "budget": ("john", "We need to approve the budget before the end of the month."),
    "contract": ("john", "Please send me the new contract on Monday morning."),
    "weather": ("ljspeech", "The weather will be cold and windy for the rest of the week."),
    "garden": ("ljspeech", "My sister grows red flowers in the garden behind her house."),
    # A question or a remark, and the short replies of another voice.
    "agree": ("john", "Does everyone agree with the plan?"),
    "dont_know": ("john", "I don't know what you mean."),
    "yes": ("ljspeech", "Yes."),
    "no": ("ljspeech", "No."),
    "right": ("ljspeech", "Right."),
}
# Read dialogue, a line a recording; the recogniser writes some of its quotation marks.
DIALOGUE = {
    "enjoy": ("ljspeech", '"Oh, how I should enjoy that."'),
    "occur": ("ljspeech", '"Something is going to occur," he said.'),
    "book": ("ljspeech", '"A book could be written about that," she replied.'),
    "think": ("ljspeech", '"Do you think so?" he asked.'),
    "sure": ("ljspeech", '"I am sure of it," she said. "Nobody would believe it."'),
    "see": ("ljspeech", '"Then we shall see," said he.'),
}


@functools.cache
def load_voice(name: str):
    from piper import PiperVoice

    path = f"en/en_US/{name}/medium/en_US-{name}-medium.onnx"
    model_digest, config_digest = VOICES[name]
    hub_file("rhasspy/piper-voices", f"{path}.json", config_digest)
    return PiperVoice.load(hub_file("rhasspy/piper-voices", path, model_digest))


def synthesise(voice: str, words: str, target: Path) -> None:
    from piper import SynthesisConfig

    repeatable = SynthesisConfig(noise_scale=0, noise_w_scale=0, volume=0.7)
    with wave.open(str(target), "wb") as out:
        load_voice(voice).synthesize_wav(words, out, repeatable)
    write_wav(target, read_pcm(target))


def read_pcm(path: Path) -> bytes:
    """Any recording's samples in this module's format."""
    convert = [
        "ffmpeg",
        "-v",
        "error",
        "-i",
        path,
        "-ac",
        "1",
        "-ar",
        str(RATE),
        "-f",
        "s16le",
        "-",
    ]
    return subprocess.run(convert, check=True, stdout=subprocess.PIPE).stdout


def write_wav(target: Path, pcm: bytes) -> Path:
    with wave.open(str(target), "wb") as out:
        out.setparams((1, 2, RATE, 0, "NONE", ""))
        out.writeframes(pcm)
    return target


def recording(name: str) -> Path:
    def make(target: Path) -> None:
        if name == "jfk":
            write_wav(target, read_pcm(WHISPER_CPP / "samples/jfk.wav"))
        else:
            synthesise(*(SENTENCES | DIALOGUE)[name], target)

    return cached(f"speech/{name}.wav", make)


def compose(target: Path, *parts: str | float) -> Path:
    """Writes recordings (by name) and silences (in seconds) one after the other."""
    pieces = (
        read_pcm(recording(part)) if isinstance(part, str) else bytes(2 * int(part * RATE))
        for part in parts
    )
    return write_wav(target, b"".join(pieces))


def prepare() -> None:
    for name in ["jfk", *SENTENCES, *DIALOGUE]:
        recording(name)
