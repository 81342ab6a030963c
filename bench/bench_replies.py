"""Short replies between sentences (`--speech FOLDER`, with its `english/` and `words/`): in the
conversations that `built_speech.conversation` makes, how many one-word replies each road and model
keeps, and keeps in order, beside whisper-cli with timestamps.

A reply counts as kept when the segments whose times lie within NEAR of it hold its word, as a
word, once for each saying (twice for a reply said twice, and more where those segments also span
other replies of the same word). It is kept in order when, besides, its word is recognised in its
place among the sentences' words, after the sentence that it follows. Each road prints the replies
that it lost and whisper-cli kept, with the segments around them. The bounds: every reply that
whisper-cli keeps is kept, and kept in order where whisper-cli keeps it so, and no segment starts
inside the one before.

The sets: four conversations of one triple (a sentence, a reply 0.2 to 1 s later, another
sentence) for each kind of reply (plain; "no" after a sentence with "not" or "now"; "yes" said
twice, half a second apart; 10 dB quieter than the sentence before), and two long ones of eight
triples. The checks take the short ones and one long one.
"""

import built_speech
import speech_roads
from measuring import Figure
from recognised import normalised, words_recognised

MODELS = ["tiny", "base"]
SHORT_EACH = 4
LONG = {"bench": 2, "checks": 1}
NEAR = 1.0  # Seconds around a reply in which a segment may hold it.
AROUND = 3.0  # Seconds around a lost reply whose segments are printed.


def run(context):
    if not context.speech:
        print("(short replies need --speech FOLDER)")
        return
    sets = {
        "short": built_speech.short_conversations(context.speech, SHORT_EACH),
        "long": built_speech.long_conversations(
            context.speech, LONG["checks" if context.checks else "bench"]
        ),
    }
    every_file = [file.path for files in sets.values() for file in files]
    for size in MODELS:
        heard = speech_roads.every_road(context.scratch, size, every_file)
        start = 0
        for name, files in sets.items():
            end = start + len(files)
            of_set = {road: segments[start:end] for road, segments in heard.items()}
            yield from one_set(f"replies, {name}, {size}", files, of_set)
            start = end


def one_set(what, files, heard):
    judged = {road: judge(files, segments) for road, segments in heard.items()}
    total = sum(len(file.replies) for file in files)
    cli_kept, cli_in_order = judged.pop(speech_roads.CLI)
    yield Figure(f"{what}: whisper-cli: replies kept, of {total}", sum(cli_kept), "")
    yield Figure("  whisper-cli: kept in order", sum(cli_in_order), "")
    show_kinds(files, cli_kept)
    for road, (kept, in_order) in judged.items():
        yield Figure(f"  {road}: replies kept, of {total}", sum(kept), "")
        yield Figure(f"  {road}: kept in order", sum(in_order), "")
        lost = [a and not b for a, b in zip(cli_kept, kept, strict=True)]
        yield Figure(f"  {road}: lost, kept by whisper-cli", sum(lost), "", at_most=0)
        moved = [a and not b for a, b in zip(cli_in_order, in_order, strict=True)]
        yield Figure(
            f"  {road}: not kept in order, kept in order by whisper-cli", sum(moved), "", at_most=0
        )
        yield Figure(
            f"  {road}: segments starting over {speech_roads.OVERLAP} s into the one before",
            sum(len(speech_roads.overlapping(segments)) for segments in heard[road]),
            "",
            at_most=0,
        )
        show_kinds(files, kept)
        show_replies("lost", files, heard[road], lost)
        moved_only = [a and not b for a, b in zip(moved, lost, strict=True)]
        show_replies("out of place", files, heard[road], moved_only)


def judge(files, heard) -> tuple[list[bool], list[bool]]:
    """Whether each reply of the files, in order, was kept, and whether kept in order."""
    kept, in_order = [], []
    for file, segments in zip(files, heard, strict=True):
        placed = in_place(file, segments)
        for reply, is_placed in zip(file.replies, placed, strict=True):
            kept.append(is_kept(file, reply, segments))
            in_order.append(kept[-1] and is_placed)
    return kept, in_order


def is_kept(file, reply, segments) -> bool:
    near = around(segments, reply.sayings[0] - NEAR, reply.end + NEAR)
    if not near:
        return False
    start, end = min(s.start for s in near), max(s.end for s in near)
    sayings = sum(
        len(other.sayings)
        for other in file.replies
        if other.word == reply.word and other.sayings[0] < end and other.end > start
    )
    return words(near).count(reply.word) >= sayings


def in_place(file, segments) -> list[bool]:
    """Whether every saying of each reply was recognised in its place in the text as a whole."""
    parts = words_recognised([normalised(text) for text in file.said], segments)
    return [all(all(parts[place]) for place in reply.said_at) for reply in file.replies]


def around(segments, start: float, end: float) -> list[speech_roads.Segment]:
    return [s for s in segments if s.start < end and s.end > start and s.text.strip()]


def words(segments) -> list[str]:
    return normalised(" ".join(speech_roads.texts(segments)))


def show_kinds(files, kept) -> None:
    kinds = [reply.kind for file in files for reply in file.replies]
    counts = (
        f"{kind} {sum(k for k, of in zip(kept, kinds, strict=True) if of == kind)}/{kinds.count(kind)}"
        for kind in built_speech.REPLY_KINDS
    )
    print(f"    kept: {', '.join(counts)}")


def show_replies(what, files, heard, which) -> None:
    """Prints each reply of `which`, in the files' order, with the segments around it."""
    flags = iter(which)
    for file, segments in zip(files, heard, strict=True):
        for reply in file.replies:
            if not next(flags):
                continue
            when = ", ".join(f"{start:.2f}" for start in reply.sayings)
            print(
                f"    {what}: {file.path.stem} at {when} s, {reply.word!r} ({reply.kind}); there:"
            )
            for segment in around(segments, reply.sayings[0] - AROUND, reply.end + AROUND):
                print(f"      {speech_roads.timed(segment)}")
