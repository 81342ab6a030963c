"""Decoding one hour of 48 kHz stereo to 16 kHz mono."""

from measuring import Figure, fastest, measure

FFMPEG = ["ffmpeg", "-nostdin", "-v", "error"]


def run(context):
    for extension in ("wav", "m4a"):
        minute, hour = (context.scratch / f"{name}.{extension}" for name in ("minute", "hour"))
        measure([*FFMPEG, "-f", "lavfi", "-i", "anoisesrc=d=60:r=48000:c=pink", "-ac", 2, minute])
        measure([*FFMPEG, "-stream_loop", 59, "-i", minute, "-c", "copy", hour])
        ours, theirs = fastest(
            [context.program("decode"), hour],
            [*FFMPEG, "-i", hour, "-ac", 1, "-ar", 16000, "-f", "f32le", "-y", "/dev/null"],
        )
        yield Figure(
            f"an hour of {extension}: time / ffmpeg", ours.seconds / theirs.seconds, at_most=1.5
        )
        yield Figure(f"an hour of {extension}: peak memory", ours.peak_mb, "MB", at_most=400)
