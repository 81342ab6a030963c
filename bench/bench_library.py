"""Searching 1,000 notes of 500 segments, which make 100,000 chunks of 384 dimensions."""

from measuring import Figure, measure


def run(context):
    program = context.program("library")
    large, small = context.scratch / "large.db", context.scratch / "small.db"
    measure([program, "fill", large, 1000])
    measure([program, "fill", small, 100])

    def compare(what, search, query):
        ours, bare = map(float, measure([program, search, large, query]).output.split())
        yield Figure(f"{what}: time", ours * 1000, "ms")
        yield Figure(f"{what}: time / bare SQL", ours / bare, at_most=1.5)

    yield from compare("a frequent keyword", "keyword", "w00020")
    yield from compare("a rare keyword", "keyword", "w15000")
    yield from compare("semantic search", "semantic", "anything")

    peaks = [measure([program, "semantic", file, "anything"]).peak_mb for file in (large, small)]
    yield Figure(
        "semantic search: peak memory / with a tenth of the chunks",
        peaks[0] / peaks[1],
        at_most=1.1,
    )
