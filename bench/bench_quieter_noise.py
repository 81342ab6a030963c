"""The quieter talker of `bench_quieter` under recorded noise (`noise/` of FOLDER) 10 dB below it:
someone washing dishes, or on an exercise bike, in the room. The same seeded 12 mixes, each over
its own seeded stretch of the minute of noise, so the files are the same in every run, and the
same bounds: each road keeps every file that whisper-cli keeps, and the gate at least as many as
the road without it.

The recorded noises are not steady (the dishes clatter): at 10 dB below the quieter talker
whisper-cli keeps 10 of 12 under either (15 dB below the dishes: 10 too; 5 dB below the bike: 5).
"""

import bench_quieter
from built_speech import Quieter

SETS = {
    f"20 dB quieter, {what} 10 dB below it": Quieter(
        noise=noise, noise_below_db=10, subset=bench_quieter.SUBSET
    )
    for noise, what in (("dishes", "dishes"), ("bike", "a bike"))
}


def run(context):
    yield from bench_quieter.run_sets(context, SETS)
