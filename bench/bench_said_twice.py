"""A sentence said twice in a row, then another (`--speech FOLDER`): in how many of the files that
`built_speech.said_twice` makes each road and model writes both sayings and the next sentence, and
in the order and at the times they were said.

The bench asks every road for every file. The checks hold each road to whisper-cli: a file whose
sentence whisper-cli writes twice is written twice, and no segment starts inside the one before."""

import built_speech
import speech_roads
from measuring import Figure
from recognised import normalised, words_recognised

MODELS = ["tiny", "base"]
FILES = 8


def run(context):
    if not context.speech:
        print("(a sentence said twice needs --speech FOLDER)")
        return
    files = built_speech.said_twice(context.speech / "english", FILES)
    for size in MODELS:
        heard = speech_roads.every_road(context.scratch, size, [file.path for file in files])
        cli = heard.pop(speech_roads.CLI)
        yield Figure(f"said twice, {size}: whisper-cli, all said in order", kept(files, cli), "")
        yield Figure("  whisper-cli: written twice", sum(twice(files, cli)), "")
        for road, segments in heard.items():
            yield from one_road(context, road, files, cli, segments)


def one_road(context, road, files, cli, heard):
    yield Figure(
        f"  {road}: all said in order, of {len(files)}",
        kept(files, heard),
        "",
        # More than whisper-cli writes on base: the bench's aim, but no check, for the checks
        # hold a road to whisper-cli.
        at_least=None if context.checks else len(files),
    )
    lost = [a and not b for a, b in zip(twice(files, cli), twice(files, heard), strict=True)]
    yield Figure(
        f"  {road}: not written twice, written twice by whisper-cli", sum(lost), "", at_most=0
    )
    yield Figure(
        f"  {road}: segments starting over {speech_roads.OVERLAP} s into the one before",
        sum(len(speech_roads.overlapping(segments)) for segments in heard),
        "",
        at_most=0,
    )
    for file, segments in zip(files, heard, strict=True):
        if not all_said_in_order(file, segments):
            print(f"    not in {file.path.name}: {' | '.join(speech_roads.texts(segments))}")


def kept(files, heard) -> int:
    return sum(
        all_said_in_order(file, segments) for file, segments in zip(files, heard, strict=True)
    )


def twice(files, heard) -> list[bool]:
    """Whether both sayings of each file's sentence were recognised."""
    return [all(recognised(f, segments)[:2]) for f, segments in zip(files, heard, strict=True)]


def all_said_in_order(file, segments) -> bool:
    """Whether every part was recognised and no segment starts inside the one before."""
    return all(recognised(file, segments)) and not speech_roads.overlapping(segments)


def recognised(file, segments) -> list[bool]:
    """Whether at least half of the words of each saying and of the next sentence were recognised
    in their place."""
    sentence, then = normalised(file.sentence.text), normalised(file.then.text)
    parts = words_recognised([sentence, sentence, then], segments)
    return [2 * sum(part) >= len(part) for part in parts]
