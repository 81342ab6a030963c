"""A sentence said twice in a row, then another (`--speech FOLDER`): in how many of the files that
`built_speech.said_twice` makes each road and model writes both sayings and the next sentence, and
in the order and at the times they were said."""

import itertools

import jiwer
from whisper_normalizer.english import EnglishTextNormalizer

import built_speech
import speech_roads
from measuring import Figure
from support.home import Home

MODELS = ["tiny", "base"]
FILES = 8
# Whisper's own times overlap by a few hundred milliseconds.
OVERLAP = 0.5


def run(context):
    if not context.speech:
        print("(a sentence said twice needs --speech FOLDER)")
        return
    files = built_speech.said_twice(context.speech / "english", FILES)
    for size in MODELS:
        cli = [speech_roads.whisper_cli(size, file.path) for file in files]
        yield Figure(f"said twice, {size}: whisper-cli, all said in order", kept(files, cli), "")
        with speech_roads.with_threads(Home(context.scratch / f"home-{size}")) as home:
            home.install_whisper(size)
            app = home.start()
            app.call("set_language", language="en")
            roads = {
                "the file road": [speech_roads.terminal(home, file.path) for file in files],
                "with the speech gate": [speech_roads.gated(app, file.path) for file in files],
            }
            app.terminate()
        for road, heard in roads.items():
            yield Figure(
                f"  {road}: all said in order, of {len(files)}",
                kept(files, heard),
                "",
                at_least=len(files),
            )
            for file, segments in zip(files, heard, strict=True):
                if not all_said_in_order(file, segments):
                    print(
                        f"    not in {file.path.name}: {' | '.join(speech_roads.texts(segments))}"
                    )


def kept(files, heard) -> int:
    return sum(
        all_said_in_order(file, segments) for file, segments in zip(files, heard, strict=True)
    )


def all_said_in_order(file, segments) -> bool:
    """Whether at least half of the words of each saying and of the next sentence were recognised
    in their place, and no segment starts before the one before it ends."""
    normalise = EnglishTextNormalizer()
    parts = [normalise(file.sentence.text).split()] * 2 + [normalise(file.then.text).split()]
    truth = [word for part in parts for word in part]
    heard = normalise(" ".join(speech_roads.texts(segments))) or "-"
    aligned = jiwer.process_words(" ".join(truth), heard).alignments[0]
    recognised = [False] * len(truth)
    for chunk in aligned:
        if chunk.type == "equal":
            recognised[chunk.ref_start_idx : chunk.ref_end_idx] = [True] * (
                chunk.ref_end_idx - chunk.ref_start_idx
            )
    start = 0
    for part in parts:
        if 2 * sum(recognised[start : start + len(part)]) < len(part):
            return False
        start += len(part)
    return all(
        later.start + OVERLAP >= earlier.end for earlier, later in itertools.pairwise(segments)
    )
